// The counted texts and the Bin's snippet titles.
#include "sidebar/SidebarLabels.h"

#include "text/CountedText.h"
#include "text/TextUtil.h"

#include <QStringList>

namespace {

bool isTitleLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

QString firstNonEmptyLine(const QString& content)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= content.size(); ++i) {
        if (i == content.size() || isTitleLineBreak(content[i])) {
            if (i > start)
                return content.mid(start, i - start);
            start = i + 1;
        }
    }
    return {};
}

} // namespace

QString SidebarLabels::countedFolderListParts(int folders, int lists)
{
    QStringList parts;
    if (folders >= 1)
        parts.append(text::counted(folders, "folder", "folders"));
    if (lists >= 1)
        parts.append(text::counted(lists, "list", "lists"));
    return parts.join(QStringLiteral(", "));
}

QString SidebarLabels::moveToBinLabel(bool singleItem, int folders, int lists)
{
    if (singleItem)
        return QStringLiteral("Move to Bin");
    return QStringLiteral("Move ") + countedFolderListParts(folders, lists) +
           QStringLiteral(" to Bin");
}

QString SidebarLabels::restoreItemsText(int count)
{
    return QStringLiteral("Restore ") + text::counted(count, "item", "items");
}

QString SidebarLabels::deleteItemsText(int count)
{
    return QStringLiteral("Delete ") + text::counted(count, "item", "items") +
           QStringLiteral(" permanently");
}

QString SidebarLabels::trashedSnippetTitle(const QString& description, const QString& content,
                                           const PlainLine& plainLine)
{
    const QString trimmedDescription = text::trimmed(description);
    if (!trimmedDescription.isEmpty())
        return trimmedDescription;
    // The row shows far less than this; the Markdown rules needn't read a
    // whole one-line document to make its start plain.
    constexpr qsizetype readLength = 1000;
    const QString line =
        text::trimmed(plainLine(text::leftCharacters(firstNonEmptyLine(content), readLength)));
    if (!line.isEmpty())
        return line;
    return QStringLiteral("Untitled snippet");
}
