// Writing and reading the tree drag text.
#include "sidebar/SidebarDragText.h"

#include "sidebar/DragOrigin.h"

#include <QMimeData>

namespace {

// Both writing and reading take the prefixes from here, so a change alters both directions at
// once. parse() compares them case-sensitively: "Folder:" matches nothing.
const QString folderPrefix = QStringLiteral("folder:");
const QString promptPrefix = QStringLiteral("prompt:");

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Exactly 36 characters, 8-4-4-4-12 hexadecimal digits in either case; no
// braces, no spaces (QUuid alone would also take braced forms).
std::optional<QUuid> parseUuid(QStringView text)
{
    // The length is settled first, so the loop needs to check only which character stands where.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4 and 4 digits put the hyphens at 8, 8+1+4 = 13, 18 and 23.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    // An all-zero UUID also gets this far and comes back as a null QUuid inside a filled optional.
    return QUuid::fromString(text);
}

} // namespace

QString SidebarDragText::itemText(const SidebarSelection& item)
{
    return (item.isFolder() ? folderPrefix : promptPrefix) +
           item.id.toString(QUuid::WithoutBraces).toUpper();
}

QStringList SidebarDragText::dragItemTexts(const SidebarSelectionSet& items)
{
    QStringList texts;
    // QSet has no defined order, so the texts need not follow the rows on screen.
    for (const SidebarSelection& item : items)
        texts.append(itemText(item));
    return texts;
}

QString SidebarDragText::join(const SidebarSelectionSet& items)
{
    return dragItemTexts(items).join(u';');
}

QList<SidebarSelection> SidebarDragText::parse(const QString& text)
{
    QList<SidebarSelection> items;
    // Nothing is trimmed, so a space after a ";" makes the next piece fail its prefix test.
    // Repeated items are kept.
    for (QStringView piece : QStringView(text).split(u';')) {
        if (piece.startsWith(promptPrefix)) {
            if (auto id = parseUuid(piece.mid(promptPrefix.size())))
                items.append(SidebarSelection::prompt(*id));
        } else if (piece.startsWith(folderPrefix)) {
            if (auto id = parseUuid(piece.mid(folderPrefix.size())))
                items.append(SidebarSelection::folder(*id));
        }
    }
    return items;
}

QMimeData* SidebarDragText::mimeData(const QString& text)
{
    // The object has no parent; whoever receives it must pass on or take ownership.
    auto* data = new QMimeData;
    data->setText(text);
    DragOrigin::mark(data);
    return data;
}

std::optional<QString> SidebarDragText::fromMimeData(const QMimeData* data)
{
    if (!DragOrigin::isFromThisProcess(data) || !data->hasText())
        return std::nullopt;
    return data->text();
}
