// What one commit of the library changed, so that whoever shows or derives
// something from the library updates just that instead of comparing whole
// libraries. A change names ids only; the new values are in the library it
// came with.
#pragma once

#include <QList>
#include <QUuid>

struct LibraryChange {
    enum class Kind {
        // The fields of `snippets` changed where they are; no snippet came,
        // went or moved, and no list, folder or the Bin changed.
        snippetEdited,
        // Snippets came into, left or moved within `lists` (the Bin included):
        // created, deleted, restored or dragged. `snippets` names them.
        snippetsMoved,
        // Lists (`lists`) came, went, moved or were renamed; folders did not.
        listsChanged,
        // Folders (`folders`) came, went, moved or were renamed, with the
        // lists in them (`lists`, where known).
        folderTreeChanged,
        // Anything may have changed: a restore, an undo of a whole library,
        // or an edit that did not say what it changed.
        replaced,
    };

    Kind kind = Kind::replaced;
    QList<QUuid> snippets;
    QList<QUuid> lists;
    QList<QUuid> folders;

    bool operator==(const LibraryChange&) const = default;

    static LibraryChange snippetEdited(const QUuid& snippet, const QUuid& list);
    static LibraryChange snippetsMoved(QList<QUuid> snippets, QList<QUuid> lists);
    static LibraryChange listsChanged(QList<QUuid> lists);
    static LibraryChange folderTreeChanged(QList<QUuid> folders, QList<QUuid> lists = {});
    static LibraryChange replacedWhole() { return {}; }
    // What an edit returns when it changed nothing.
    static LibraryChange none() { return {Kind::snippetEdited, {}, {}, {}}; }

    // An edit that found nothing to change: no ids under a kind that needs them.
    bool isEmpty() const
    {
        return kind != Kind::replaced && snippets.isEmpty() && lists.isEmpty() && folders.isEmpty();
    }
    explicit operator bool() const { return !isEmpty(); }

    // Whether rows of a view of the list `list` may have come, gone or moved.
    bool movesSnippetsOf(const QUuid& list) const;
    // Whether the snippet's fields may be different now.
    bool touchesSnippet(const QUuid& snippet) const;
    // Whether the snippet may be different now or gone from the library: an
    // edit or a move that names it, and any change of lists or folders, which
    // takes the snippets of a list to the Bin without naming them.
    bool reachesSnippet(const QUuid& snippet) const;
    // Whether the folder and list outline (names, nesting, order) may differ.
    bool changesOutline() const;
    // Whether the Bin may differ.
    bool changesBin() const { return kind != Kind::snippetEdited; }

    // One change that says everything `a` and then `b` said: the kind that
    // covers both and every id of either.
    static LibraryChange merged(const LibraryChange& a, const LibraryChange& b);
};
