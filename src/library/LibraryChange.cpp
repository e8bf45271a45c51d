// Building, reading and folding changes.
#include "library/LibraryChange.h"

#include <QSet>

#include <algorithm>

namespace {

// `a`, then the ids of `b` it lacks, each once: in one pass over both, so
// that folding the changes of many items one by one stays linear.
QList<QUuid> unionOf(QList<QUuid> a, const QList<QUuid>& b)
{
    if (b.isEmpty())
        return a;
    QSet<QUuid> held(a.cbegin(), a.cend());
    for (const QUuid& id : b) {
        if (!held.contains(id)) {
            held.insert(id);
            a.append(id);
        }
    }
    return a;
}

} // namespace

LibraryChange LibraryChange::snippetEdited(const QUuid& snippet, const QUuid& list)
{
    return {Kind::snippetEdited, {snippet}, {list}, {}};
}

LibraryChange LibraryChange::snippetsMoved(QList<QUuid> snippets, QList<QUuid> lists)
{
    return {Kind::snippetsMoved, std::move(snippets), std::move(lists), {}};
}

LibraryChange LibraryChange::listsChanged(QList<QUuid> lists)
{
    return {Kind::listsChanged, {}, std::move(lists), {}};
}

LibraryChange LibraryChange::folderTreeChanged(QList<QUuid> folders, QList<QUuid> lists)
{
    return {Kind::folderTreeChanged, {}, std::move(lists), std::move(folders)};
}

bool LibraryChange::movesSnippetsOf(const QUuid& list) const
{
    switch (kind) {
    case Kind::snippetEdited:
        return false;
    case Kind::snippetsMoved:
        return lists.contains(list);
    case Kind::listsChanged:
    case Kind::folderTreeChanged:
        // A list that went (to the Bin, or with its folder) shows no rows.
        return lists.contains(list) || !folders.isEmpty();
    case Kind::replaced:
        return true;
    }
    return true;
}

bool LibraryChange::touchesSnippet(const QUuid& snippet) const
{
    return kind == Kind::replaced || snippets.contains(snippet);
}

bool LibraryChange::reachesSnippet(const QUuid& snippet) const
{
    switch (kind) {
    case Kind::snippetEdited:
    case Kind::snippetsMoved:
        return snippets.contains(snippet);
    case Kind::listsChanged:
    case Kind::folderTreeChanged:
    case Kind::replaced:
        return true;
    }
    return true;
}

bool LibraryChange::changesOutline() const
{
    return kind != Kind::snippetEdited;
}

LibraryChange LibraryChange::merged(const LibraryChange& a, const LibraryChange& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    if (a.kind == Kind::replaced || b.kind == Kind::replaced)
        return replacedWhole();
    LibraryChange out;
    out.kind = std::max(a.kind, b.kind);
    out.snippets = unionOf(a.snippets, b.snippets);
    out.lists = unionOf(a.lists, b.lists);
    out.folders = unionOf(a.folders, b.folders);
    return out;
}
