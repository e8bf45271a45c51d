// The library edits the main window makes for the detail pane and the undo of
// Move to Bin, as functions on a library value. Lists and snippets are looked
// for in library order: the loose lists in stored order, then the folders
// depth first, each folder's own lists before its subfolders; the Bin is
// never searched and the first match wins.
#pragma once

#include "library/AppData.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace LibraryEdits {

const Prompt* findList(const AppData& library, const QUuid& listID);
Prompt* findList(AppData& library, const QUuid& listID);

// The library's copy of the snippet, wherever it is.
std::optional<Snippet> findSnippetByID(const AppData& library, const QUuid& snippetID);

// Removes the snippet from the list and returns it. A list with that
// identifier that does not hold the snippet does not stop the walk.
std::optional<Snippet> takeSnippet(AppData& library, const QUuid& snippetID, const QUuid& listID);
// Inserts in front of `before` when that snippet is in the list, else at the
// end. False, and nothing changed, when the list is not found.
bool insertSnippet(AppData& library, const Snippet& snippet, const QUuid& listID,
                   const std::optional<QUuid>& before);
// Takes the snippet out of its list and appends a Bin entry for it.
std::optional<TrashedSnippet> moveSnippetToBin(AppData& library, const QUuid& snippetID,
                                               const QUuid& listID, const QDateTime& now);

// Applies `change` to the first snippet with the identifier; false when none.
template <class Change> bool changeSnippet(AppData& library, const QUuid& snippetID, Change change);

// The content with its description block taken out: the block's text, joined
// into one line, replaces `description` when not empty.
struct ContentAndDescription {
    QString content;
    QString description;
};
ContentAndDescription takeOutDescription(const QString& content, const QString& description);

// A description as one line: line breaks end pieces, empty pieces are
// dropped, the rest are joined with one space and the ends trimmed.
QString normalizedDescription(const QString& description);

} // namespace LibraryEdits

namespace LibraryEdits::detail {
Snippet* findSnippetPtr(AppData& library, const QUuid& snippetID);
}

template <class Change>
bool LibraryEdits::changeSnippet(AppData& library, const QUuid& snippetID, Change change)
{
    Snippet* snippet = detail::findSnippetPtr(library, snippetID);
    if (!snippet)
        return false;
    change(*snippet);
    return true;
}
