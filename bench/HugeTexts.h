// The huge snippet texts the list and preview benchmarks share: about 1 MB
// on three lines, about 1 MB on twelve lines, and 100,000 short lines.
#pragma once

#include <QString>
#include <QStringList>

enum class HugeText { threeLines, twelveLines, manyLines };

inline QString hugeText(HugeText kind)
{
    const auto words = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("word%1 ").arg(i % 997);
        return text;
    };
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
