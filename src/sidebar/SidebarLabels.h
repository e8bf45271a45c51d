// Counted texts of the sidebar and the Bin ("Move 1 folder, 4 lists to Bin",
// "Restore 3 items", ...) and the one-line title of a snippet in the Bin.
#pragma once

#include <QString>

#include <functional>

namespace SidebarLabels {

// "1 folder, 3 lists": the parts with a count of at least 1, folders first.
QString countedFolderListParts(int folders, int lists);
// "Move to Bin" for a single item, else "Move <parts> to Bin".
QString moveToBinLabel(bool singleItem, int folders, int lists);
// "Restore 3 items", "Restore 1 item".
QString restoreItemsText(int count);
// "Delete 1 item permanently".
QString deleteItemsText(int count);
// One line of snippet text as a row of plain text shows it, Markdown markers
// taken out; the previews' own rules, which the main window hands down.
using PlainLine = std::function<QString(const QString& line)>;

// The snippet's description when not blank, else the first non-empty line of
// its content made plain when not blank, else "Untitled snippet".
QString trashedSnippetTitle(const QString& description, const QString& content,
                            const PlainLine& plainLine);

} // namespace SidebarLabels
