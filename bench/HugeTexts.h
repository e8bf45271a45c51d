// The huge snippet texts the benchmarks share: about 1 MB on three lines,
// about 1 MB on twelve lines, 100,000 short lines, 1 MB (1,048,576
// characters) of words on one line, 1 MB of hex digits on one line (nowhere to
// break it), a prompt holding a 64 KB hex dump between two short lines, long
// prompts of short lines with a token now and then and a fenced code example
// every hundred lines, and one-paragraph texts whose runs between places to
// break a line are of a given length or end in a given space.
#pragma once

#include <QString>
#include <QStringList>

enum class HugeText { threeLines, twelveLines, manyLines, oneLine, unbrokenLine, hexDumpPrompt };

inline constexpr qsizetype megabyte = 1'048'576;

// `length` hex digits with nowhere to break a line.
inline QString hexDigits(qsizetype length)
{
    static const char digits[] = "0123456789abcdef";
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QLatin1Char(digits[(i * 7 + i / 5) % 16]);
    return text;
}

inline QString hugeText(HugeText kind)
{
    const auto words = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("word%1 ").arg(i % 997);
        return text;
    };
    if (kind == HugeText::oneLine)
        return words(140000).left(megabyte);
    if (kind == HugeText::unbrokenLine)
        return hexDigits(megabyte);
    if (kind == HugeText::hexDumpPrompt)
        return QStringLiteral("Decode this dump and say what it holds:\n") + hexDigits(64 * 1024) +
               QStringLiteral("\nAnswer in one paragraph.");
    QStringList lines;
    if (kind == HugeText::manyLines) {
        for (int i = 0; i < 100000; ++i)
            lines << QStringLiteral("line %1 of a long log").arg(i);
    } else {
        const bool three = kind == HugeText::threeLines;
        for (int i = 0; i < (three ? 3 : 12); ++i)
            lines << words(three ? 45000 : 11000);
    }
    return lines.join(u'\n');
}

// `count` lines (about 27 characters each) of prose with `{{tokens}}`, and a
// ten-line fenced example every hundred lines.
inline QString longPrompt(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int inBlock = i % 100;
        if (inBlock == 90)
            lines << QStringLiteral("```python");
        else if (inBlock == 99)
            lines << QStringLiteral("```");
        else if (inBlock > 90)
            lines << QStringLiteral("    total += values[%1] * 2").arg(i);
        else if (inBlock % 10 == 0)
            lines << QStringLiteral("step %1 for {{client}} today").arg(i);
        else
            lines << QStringLiteral("line %1 of a long example").arg(i);
    }
    return lines.join(u'\n');
}

// `length` characters on one line: runs of `run` letters, each followed by
// `separator` (a space, or a space no line may break at).
inline QString runsOf(qsizetype length, qsizetype run, QChar separator = u' ')
{
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = i % (run + 1) == run ? separator : QChar(char16_t(u'a' + i % 26));
    return text;
}
