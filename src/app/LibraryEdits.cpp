#include "app/LibraryEdits.h"

#include "template/StaticBlock.h"
#include "text/LineJoin.h"

namespace LibraryEdits {

ContentAndDescription takeOutDescription(const QString& content, const QString& description)
{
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
