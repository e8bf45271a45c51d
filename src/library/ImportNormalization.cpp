/*
 * Passes over a library value in a fixed order, threading one set of seen identifiers through
 * folders, lists and snippets so that uniqueness holds across the whole library and not just
 * within a list. Normalization also rewrites content and drops snippets, while the pass that only
 * replaces duplicate identifiers leaves the rest of the data alone. Both visit live items before
 * the Bin, which decides who keeps a contested identifier. Marking launch snippets is a separate
 * pass that needs no shared state.
 */
#include "library/ImportNormalization.h"

#include "library/LibraryTree.h"
#include "template/StaticBlock.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

// A null identifier is treated like any other: the first holder keeps it and the next gets a
// random one. The loop tests the random one too before it is recorded.
QUuid uniqueImportedID(const QUuid& id, SeenIdentifiers& seen)
{
    QUuid unique = id;
    while (seen.contains(unique))
        unique = QUuid::createUuid();
    seen.insert(unique);
    return unique;
}

std::optional<Snippet> normalizeImportedSnippet(Snippet snippet, SeenIdentifiers& seen)
{
    // The identifier is claimed before the blank check, so a snippet that is then dropped still
    // uses it up and a later holder gets a new one.
    snippet.id = uniqueImportedID(snippet.id, seen);
    StaticBlock::DescriptionExtraction extraction =
        StaticBlock::extractDescription(snippet.content.toString());
    if (extraction.found) {
        const QString description =
            LineJoin::joinedLines(extraction.description.value_or(QString()));
        // An empty description block leaves the snippet's own description in place, but the block
        // is still taken out of the content below.
        if (!description.isEmpty())
            snippet.description = description;
        snippet.content = std::move(extraction.body);
    }
    if (text::isBlank(snippet.content))
        return std::nullopt;
    return snippet;
}

// A list whose snippets are all dropped is kept as an empty list.
Prompt normalizeImportedList(Prompt list, SeenIdentifiers& seen)
{
    list.id = uniqueImportedID(list.id, seen);
    QList<Snippet> kept;
    kept.reserve(list.snippets.size());
    for (Snippet& snippet : list.snippets) {
        if (auto normalized = normalizeImportedSnippet(std::move(snippet), seen))
            kept.append(std::move(*normalized));
    }
    list.snippets = std::move(kept);
    return list;
}

Folder normalizeImportedFolder(Folder folder, SeenIdentifiers& seen)
{
    // The walk takes a list of folders, so the single folder is wrapped in one and taken out again
    // afterwards.
    QList<Folder> tree{std::move(folder)};
    LibraryTree::forEachFolder(tree, [&](Folder& each) {
        each.id = uniqueImportedID(each.id, seen);
        for (Prompt& list : each.prompts)
            list = normalizeImportedList(std::move(list), seen);
    });
    return std::move(tree.first());
}

AppData normalizeImportedLibrary(AppData library)
{
    SeenIdentifiers seen;
    for (Folder& folder : library.folders)
        folder = normalizeImportedFolder(std::move(folder), seen);
    for (Prompt& list : library.loosePrompts)
        list = normalizeImportedList(std::move(list), seen);
    for (Folder& folder : library.trashedFolders)
        folder = normalizeImportedFolder(std::move(folder), seen);
    for (Prompt& list : library.trashedPrompts)
        list = normalizeImportedList(std::move(list), seen);
    QList<TrashedSnippet> trashed;
    trashed.reserve(library.trashedSnippets.size());
    for (TrashedSnippet& entry : library.trashedSnippets) {
        // The snippet is moved out and back before its entry is appended, so the entry's other
        // fields travel with it. A blank snippet takes its whole entry along.
        if (auto snippet = normalizeImportedSnippet(std::move(entry.snippet), seen)) {
            entry.snippet = std::move(*snippet);
            trashed.append(std::move(entry));
        }
    }
    library.trashedSnippets = std::move(trashed);
    library.schemaVersion = AppData::currentSchemaVersion;
    return library;
}

namespace {

// The mark is only ever set here, so a snippet already flagged without a launch target stays
// flagged.
void markList(Prompt& list)
{
    for (Snippet& snippet : list.snippets) {
        if (snippet.launchTarget)
            snippet.needsReview = true;
    }
}

// The identifiers seen so far, and whether one had to be replaced.
struct Identifiers {
    SeenIdentifiers seen;
    bool replaced = false;

    void keepUnique(QUuid& id)
    {
        const QUuid unique = uniqueImportedID(id, seen);
        // Once true it stays true, so one replacement anywhere is still reported at the end of the
        // walk.
        replaced = replaced || unique != id;
        id = unique;
    }
};

void giveFreshIdentifiers(Prompt& list, Identifiers& identifiers)
{
    identifiers.keepUnique(list.id);
    for (Snippet& snippet : list.snippets)
        identifiers.keepUnique(snippet.id);
}

void giveFreshIdentifiers(QList<Folder>& folders, Identifiers& identifiers)
{
    LibraryTree::forEachFolder(folders, [&](Folder& folder) {
        identifiers.keepUnique(folder.id);
        for (Prompt& list : folder.prompts)
            giveFreshIdentifiers(list, identifiers);
    });
}

} // namespace

bool giveDuplicateIdentifiersFreshOnes(AppData& library)
{
    // One instance serves the whole walk; a separate one per section would miss an identifier
    // shared by, say, a loose list and a list in the Bin.
    Identifiers identifiers;
    giveFreshIdentifiers(library.folders, identifiers);
    for (Prompt& list : library.loosePrompts)
        giveFreshIdentifiers(list, identifiers);
    giveFreshIdentifiers(library.trashedFolders, identifiers);
    for (Prompt& list : library.trashedPrompts)
        giveFreshIdentifiers(list, identifiers);
    for (TrashedSnippet& entry : library.trashedSnippets)
        identifiers.keepUnique(entry.snippet.id);
    return identifiers.replaced;
}

QList<Prompt> markLaunchSnippetsForReview(QList<Prompt> lists)
{
    for (Prompt& list : lists)
        markList(list);
    return lists;
}

QList<Folder> markLaunchSnippetsForReview(QList<Folder> folders)
{
    LibraryTree::forEachListInFolders(folders, markList);
    return folders;
}

AppData markLaunchSnippetsForReview(AppData library)
{
    library.folders = markLaunchSnippetsForReview(std::move(library.folders));
    library.loosePrompts = markLaunchSnippetsForReview(std::move(library.loosePrompts));
    library.trashedFolders = markLaunchSnippetsForReview(std::move(library.trashedFolders));
    library.trashedPrompts = markLaunchSnippetsForReview(std::move(library.trashedPrompts));
    for (TrashedSnippet& entry : library.trashedSnippets) {
        if (entry.snippet.launchTarget)
            entry.snippet.needsReview = true;
    }
    return library;
}
