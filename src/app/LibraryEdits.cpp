#include "app/LibraryEdits.h"

#include "template/StaticBlock.h"
#include "text/LineJoin.h"

namespace LibraryEdits {

ContentAndDescription takeOutDescription(const QString& content, const QString& description)
{
    // Every opening of a description block names it: a text without the
    // word, which is almost every text, is not split into its lines.
    if (!content.contains(QLatin1String("description")))
        return {content, description};
    const StaticBlock::DescriptionExtraction extraction = StaticBlock::extractDescription(content);
    if (!extraction.found)
        return {content, description};
    const QString joined = normalizedDescription(extraction.description.value_or(QString()));
    return {extraction.body, joined.isEmpty() ? description : joined};
}

QString normalizedDescription(const QString& description)
{
    return LineJoin::joinedLines(description);
}

} // namespace LibraryEdits
