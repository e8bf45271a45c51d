// The huge snippet texts the benchmarks share: about 1 MB on three lines,
// about 1 MB on twelve lines, 100,000 short lines, about 1 MB on one line, and
// long prompts of short lines with a token now and then and a fenced code
// example every hundred lines.
#pragma once

#include <QString>
#include <QStringList>

enum class HugeText { threeLines, twelveLines, manyLines, oneLine };

inline QString hugeText(HugeText kind)
{
    const auto words = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("word%1 ").arg(i % 997);
        return text;
    };
    if (kind == HugeText::oneLine)
        return words(100000).trimmed();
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
