#include "text/LineJoin.h"

#include "text/TextUtil.h"

namespace LineJoin {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString joinedLines(const QString& text)
{
    QString joined;
    joined.reserve(text.size());
    qsizetype pieceStart = 0;
    auto takePiece = [&](qsizetype end) {
        if (end > pieceStart) {
            if (!joined.isEmpty())
                joined.append(QLatin1Char(' '));
            joined.append(QStringView(text).mid(pieceStart, end - pieceStart));
        }
    };
    // A CR LF pair gives an empty piece between its halves, which is dropped
    // like any other, so the pair needs no special case.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            takePiece(i);
            pieceStart = i + 1;
        }
    }
    takePiece(text.size());
    return text::trimmed(joined);
}

} // namespace LineJoin
