/*
 * Flattens a topic into one lower-cased string for the guide's search to match against.
 */
#include "panels/HelpTopic.h"

QString HelpTopic::searchableText() const
{
    QStringList parts{title, intro};
    for (const HelpSection& section : sections) {
        // A section without a heading adds an empty string, which shows up in the joined text only
        // as an extra space.
        parts.append(section.heading.value_or(QString()));
        for (const HelpBlock& block : section.blocks) {
            switch (block.kind) {
            case HelpBlock::Kind::text:
            case HelpBlock::Kind::code:
            case HelpBlock::Kind::tip:
                parts.append(block.text);
                break;
            case HelpBlock::Kind::steps:
            case HelpBlock::Kind::bullets:
                parts.append(block.items.join(QLatin1Char(' ')));
                break;
            }
        }
    }
    return parts.join(QLatin1Char(' ')).toLower();
}
