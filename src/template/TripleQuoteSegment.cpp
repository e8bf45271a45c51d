// Code-fence parsing. Offsets are UTF-16 indexes into each segment's content.
#include "template/TripleQuoteSegment.h"

#include "template/StaticBlock.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace {
const QString kFence = QStringLiteral("```");

qsizetype leadingWhitespaceLength(const QString& line)
{
    qsizetype n = 0;
    while (n < line.size() && text::isWhitespace(line[n]))
        ++n;
    return n;
}
} // namespace

std::optional<QString> isOneLineCodeFence(const QString& line)
{
    if (line.size() <= 6 || !line.startsWith(kFence) || !line.endsWith(kFence))
        return std::nullopt;
    const QString inner = line.mid(3, line.size() - 6);
    if (text::trimmedWhitespace(inner).isEmpty() || inner.startsWith(QLatin1Char('`')) ||
        inner.endsWith(QLatin1Char('`')))
        return std::nullopt;
    return inner;
}

QList<TripleQuoteSegment> parseCodeFenceSegments(const QString& text)
{
    // Without a fence every line is prose: the text is its one segment, and
    // shares its buffer rather than being built again line by line (a copy
    // of a snippet of megabytes for each rendering that holds it).
    if (!text.contains(kFence))
        return text.isEmpty()
                   ? QList<TripleQuoteSegment>()
                   : QList<TripleQuoteSegment>{{text, std::nullopt, std::nullopt, false}};
    QList<TripleQuoteSegment> out;
    QString prose;
    QString code;
    bool open = false;
    std::optional<QString> language;
    qsizetype codeStart = 0;

    auto flushProse = [&] {
        if (prose.isEmpty())
            return;
        out.append({prose, std::nullopt, std::nullopt, false});
        prose.clear();
    };
    auto closeBlock = [&](qsizetype codeLength, const QString& closingLine) {
        code += closingLine;
        out.append(
            {code, language, TextRange{codeStart, std::max<qsizetype>(0, codeLength)}, true});
        code.clear();
        language.reset();
        codeStart = 0;
        open = false;
    };

    const QStringList pieces = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const QString& piece = pieces[p];
        const QString line = p + 1 < pieces.size() ? piece + QLatin1Char('\n') : piece;
        const QString t = text::trimmedWhitespace(piece);

        if (open) {
            if (t == kFence)
                closeBlock(code.size() - codeStart, line);
            else
                code += line;
            continue;
        }
        if (const auto inner = isOneLineCodeFence(t)) {
            flushProse();
            // The trim above removes every whitespace character, so the span's
            // code starts after all of them, not only after spaces and tabs.
            out.append({line, std::nullopt,
                        TextRange{leadingWhitespaceLength(piece) + 3, inner->size()}, true});
        } else if (t.startsWith(kFence)) {
            flushProse();
            const QString word = text::trimmedWhitespace(t.mid(3)).toLower();
            language = word.isEmpty() ? std::nullopt : std::optional<QString>(word);
            code = line;
            codeStart = line.size();
            open = true;
        } else {
            prose += line;
        }
    }
    flushProse();
    if (open && !code.isEmpty())
        closeBlock(code.size() - codeStart, QString());
    return out;
}

QList<TripleQuoteSegment> finishCodeFenceSegments(const QList<TripleQuoteSegment>& segments)
{
    QList<TripleQuoteSegment> out;
    for (const TripleQuoteSegment& segment : segments) {
        if (!segment.isCode) {
            out.append(segment);
            continue;
        }
        if (!segment.codeRange || segment.codeRange->length == 0)
            continue;
        const TextRange range = *segment.codeRange;
        QString code = segment.content.mid(range.location, range.length);
        if (code.endsWith(QLatin1Char('\n')))
            code.chop(1);
        if (segment.content.mid(range.end()).endsWith(QLatin1Char('\n')))
            code += QLatin1Char('\n');
        out.append({code, segment.language, TextRange{0, code.size()}, true});
    }
    return out;
}

QString contentWithoutCodeFences(const QString& text, bool forCard)
{
    // Most snippets have neither fences nor blocks; they come back unchanged,
    // and search prepares this text for every snippet of the library. Card
    // text rewrites carriage returns, so those take the full road.
    const bool cardTextIsText =
        !forCard || (!text.contains(QLatin1String(":::")) && !text.contains(QLatin1Char('\r')));
    if (cardTextIsText && !text.contains(kFence))
        return text;
    const QString source = forCard ? StaticBlock::cardText(text) : text;
    QString out;
    for (const TripleQuoteSegment& segment :
         finishCodeFenceSegments(parseCodeFenceSegments(source)))
        out += segment.content;
    return out;
}
