// Writer and strict reader of the preview cache format.
#include "editor/StyledTextFile.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>

namespace StyledTextFile {

namespace {

// Writes a StyledText as a header, the text and one record per run, and reads it back in the same
// order. Both directions share the flag bits, the colour layout and the stream version, so a
// change to one needs the same change in the other. decode checks each value before using it and
// gives up at the first that does not fit. The paragraph settings lineSpacing and lineHeight are
// not written.
constexpr quint32 kMagic = 0x51594443; // "QYDC"
constexpr quint8 kVersion = 1;

// These bits are part of the stored format, so their values must stay put. All eight bits of the
// byte are taken.
enum Flag : quint8 {
    Monospaced = 1,
    Bold = 2,
    Italic = 4,
    Underline = 8,
    Strikethrough = 16,
    HasForeground = 32,
    HasBackground = 64,
    Rule = 128,
};

void writeColor(QDataStream& out, const DisplayColor& c)
{
    out << c.red << c.green << c.blue << c.alpha;
}

// Checks values only; decode sees a short read in the stream status at the next run or after the
// loop.
bool readColor(QDataStream& in, DisplayColor& c)
{
    in >> c.red >> c.green >> c.blue >> c.alpha;
    // Colour channels may lie outside 0 to 1, within -1 to 2, but alpha may not.
    for (double v : {c.red, c.green, c.blue})
        if (!std::isfinite(v) || v < -1 || v > 2)
            return false;
    return std::isfinite(c.alpha) && c.alpha >= 0 && c.alpha <= 1;
}

} // namespace

QByteArray encode(const StyledText& text)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed stream version keeps the bytes the same whichever Qt release writes or reads them.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << text.text() << quint32(text.runs().size());
    for (const StyledText::Run& run : text.runs()) {
        const TextStyle& s = run.style;
        quint8 flags = 0;
        flags |= s.font.monospaced ? Monospaced : 0;
        flags |= s.font.bold ? Bold : 0;
        flags |= s.font.italic ? Italic : 0;
        flags |= s.underline ? Underline : 0;
        flags |= s.strikethrough ? Strikethrough : 0;
        flags |= s.foreground ? HasForeground : 0;
        flags |= s.background ? HasBackground : 0;
        flags |= s.horizontalRule ? Rule : 0;
        out << quint32(run.length) << flags << s.font.pointSize;
        // Colours are present only when their flag is set, so records vary in size.
        if (s.foreground)
            writeColor(out, *s.foreground);
        if (s.background)
            writeColor(out, *s.background);
    }
    return data;
}

std::optional<StyledText> decode(const QByteArray& data)
{
    if (data.size() > maxFileSize)
        return std::nullopt;
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint8 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion)
        return std::nullopt;
    QString string;
    quint32 runCount = 0;
    in >> string >> runCount;
    // A run covers at least one character, so more runs than characters cannot be right.
    if (in.status() != QDataStream::Ok || runCount > quint32(string.size()))
        return std::nullopt;
    StyledText text;
    qsizetype covered = 0;
    for (quint32 i = 0; i < runCount; ++i) {
        quint32 length = 0;
        quint8 flags = 0;
        TextStyle s;
        in >> length >> flags >> s.font.pointSize;
        // The length is compared with what remains: with 7 of 10 characters covered, 4 is refused.
        if (in.status() != QDataStream::Ok || length == 0 ||
            qsizetype(length) > string.size() - covered || !std::isfinite(s.font.pointSize) ||
            s.font.pointSize <= 0 || s.font.pointSize > 1000)
            return std::nullopt;
        s.font.monospaced = flags & Monospaced;
        s.font.bold = flags & Bold;
        s.font.italic = flags & Italic;
        s.underline = flags & Underline;
        s.strikethrough = flags & Strikethrough;
        s.horizontalRule = flags & Rule;
        if (flags & HasForeground) {
            DisplayColor c;
            if (!readColor(in, c))
                return std::nullopt;
            s.foreground = c;
        }
        if (flags & HasBackground) {
            DisplayColor c;
            if (!readColor(in, c))
                return std::nullopt;
            s.background = c;
        }
        // append joins equal neighbours, so runs that differed only in the prose mark come back as
        // one.
        text.append(string.mid(covered, length), s);
        covered += length;
    }
    // Bytes left over after the last run also reject the data.
    if (in.status() != QDataStream::Ok || covered != string.size() || !in.atEnd())
        return std::nullopt;
    return text;
}

} // namespace StyledTextFile
