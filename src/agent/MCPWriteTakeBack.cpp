// Taking an agent's write back out of a library that others may have
// changed since it was made.
#include "agent/MCPLibraryWrite.h"

#include "library/LibraryTree.h"

#include <QSet>

#include <algorithm>

namespace MCPLibraryWrite {

namespace {

// The id of the snippet after `snippetID` in its list, where it goes back in
// front of; none when it was the last.
std::optional<QUuid> followingSnippet(const AppData& library, const QUuid& listID,
                                      const QUuid& snippetID)
{
    const Prompt* list = LibraryTree::findList(library, listID);
    if (!list)
        return std::nullopt;
    for (qsizetype i = 0; i + 1 < list->snippets.size(); ++i) {
        if (list->snippets[i].id == snippetID)
            return list->snippets[i + 1].id;
    }
    return std::nullopt;
}

// The `fields` of `now` that still hold what the write set get what they
// held before it; whether any did.
bool restoreFields(Snippet& now, const Snippet& was, const Snippet& wrote, unsigned fields)
{
    bool restored = false;
    const auto restore = [&](unsigned field, auto& value, const auto& old, const auto& written) {
        if ((fields & field) && old != written && value == written) {
            value = old;
            restored = true;
        }
    };
    // The variables were derived from the text: they go back with it, and a
    // text whose variables somebody has set up since is theirs.
    if ((fields & SnippetField::content) && was.content != wrote.content &&
        now.content == wrote.content && now.customVariables == wrote.customVariables) {
        now.content = was.content;
        now.customVariables = was.customVariables;
        restored = true;
    }
    restore(SnippetField::description, now.description, was.description, wrote.description);
    restore(SnippetField::launchTarget, now.launchTarget, was.launchTarget, wrote.launchTarget);
    restore(SnippetField::appRun, now.appRun, was.appRun, wrote.appRun);
    restore(SnippetField::needsReview, now.needsReview, was.needsReview, wrote.needsReview);
    return restored;
}

LibraryChange takeBackSnippet(AppData& library, const AppData& before, const AppData& after,
                              const QUuid& snippetID, unsigned fields)
{
    const std::optional<FoundSnippet> wrote = after.findSnippet(snippetID);
    const std::optional<FoundSnippet> now = library.findSnippet(snippetID);
    if (!wrote || !now)
        return LibraryChange::none();
    const std::optional<FoundSnippet> was = before.findSnippet(snippetID);
    if (!was) {
        if (now->snippet != wrote->snippet)
            return LibraryChange::none();
        LibraryTree::takeSnippet(library, snippetID, now->listID);
        return LibraryChange::snippetsMoved({snippetID}, {now->listID});
    }
    LibraryChange change = LibraryChange::none();
    Snippet snippet = now->snippet;
    if (restoreFields(snippet, was->snippet, wrote->snippet, fields)) {
        library.replaceSnippet(snippet, now->listID);
        change = LibraryChange::snippetEdited(snippetID, now->listID);
    }
    if ((fields & SnippetField::list) && was->listID != wrote->listID &&
        now->listID == wrote->listID && LibraryTree::findList(library, was->listID)) {
        const LibraryTree::SnippetMoved moved =
            LibraryTree::moveSnippet(library, snippetID, now->listID, was->listID,
                                     followingSnippet(before, was->listID, snippetID));
        change = LibraryChange::merged(change, moved.change);
    }
    return change;
}

QSet<QUuid> topLevelFolders(const AppData& library)
{
    QSet<QUuid> ids;
    for (const Folder& folder : library.folders)
        ids.insert(folder.id);
    return ids;
}

} // namespace

LibraryChange takeBack(AppData& library, const AppData& before, const AppData& after,
                       const WriteResult& written, unsigned leave)
{
    const LibraryChange& change = written.change;
    LibraryChange undone = LibraryChange::none();
    for (const QUuid& snippetID : change.snippets) {
        const LibraryChange taken =
            takeBackSnippet(library, before, after, snippetID, written.fields & ~leave);
        if (taken)
            undone = LibraryChange::merged(undone, taken);
    }
    // A list the write made, left as it made it.
    for (const QUuid& listID : change.lists) {
        const Prompt* made = LibraryTree::findList(after, listID);
        const Prompt* now = LibraryTree::findList(library, listID);
        if (!made || !now || LibraryTree::findList(before, listID) || !now->snippets.isEmpty() ||
            now->title != made->title)
            continue;
        LibraryTree::takePrompt(library, listID);
        undone = LibraryChange::merged(undone, LibraryChange::folderTreeChanged({}, {listID}));
    }
    // A folder the write made for such a list, now empty again. The write
    // may have found the folder made, by a write taken back since.
    const QSet<QUuid> existed = topLevelFolders(before);
    for (const Folder& made : after.folders) {
        if (existed.contains(made.id))
            continue;
        const qsizetype index = std::find_if(library.folders.cbegin(), library.folders.cend(),
                                             [&](const Folder& f) { return f.id == made.id; }) -
                                library.folders.cbegin();
        if (index == library.folders.size())
            continue;
        const Folder& now = library.folders[index];
        if (!now.prompts.isEmpty() || !now.subfolders.isEmpty() || now.name != made.name)
            continue;
        library.folders.removeAt(index);
        undone = LibraryChange::merged(undone, LibraryChange::folderTreeChanged({made.id}));
    }
    return undone;
}

} // namespace MCPLibraryWrite
