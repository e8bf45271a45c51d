// The final copy text.
#include "template/StaticBlock.h"

#include "template/PlainTextCache.h"

namespace StaticBlock {

// Runs each live segment through substitution, fence removal and expansion, in that order, so the
// memo is keyed by text that already holds the typed values. Static segments skip these steps.
ExpandedText resolvedCopyText(const QString& text, const ExpansionContext& context,
                              const std::optional<QHash<QString, QString>>& values,
                              PlainTextCache& plainTexts)
{
    ExpandedText result;
    QStringList parts;
    for (const Segment& segment : segments(text, false)) {
        if (segment.isStatic) {
            if (!segment.text.isEmpty())
                parts.append(segment.text);
            continue;
        }
        const QString substituted =
            values ? substituteCustomValues(segment.text, *values) : segment.text;
        const ExpandedText expanded =
            SystemVariableExpander::expand(plainTexts.cachedPlainText(substituted, false), context);
        result.tokens += expanded.tokens;
        // A segment that expands to nothing is left out, so the join adds no empty line for it.
        if (!expanded.text.isEmpty())
            parts.append(expanded.text);
    }
    result.text = parts.join(QLatin1Char('\n'));
    return result;
}

} // namespace StaticBlock
