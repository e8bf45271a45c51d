#include "library/ImportNormalization.h"

#include "library/LibraryTree.h"
#include "template/StaticBlock.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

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
    snippet.id = uniqueImportedID(snippet.id, seen);
    StaticBlock::DescriptionExtraction extraction =
        StaticBlock::extractDescription(snippet.content.toString());
    if (extraction.found) {
        const QString description =
            LineJoin::joinedLines(extraction.description.value_or(QString()));
        if (!description.isEmpty())
            snippet.description = description;
        snippet.content = std::move(extraction.body);
    }
    if (text::isBlank(snippet.content))
        return std::nullopt;
    return snippet;
}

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

void markList(Prompt& list)
{
    for (Snippet& snippet : list.snippets) {
        if (snippet.launchTarget)
            snippet.needsReview = true;
    }
}

void giveFreshIdentifiers(Prompt& list, SeenIdentifiers& seen)
{
    list.id = uniqueImportedID(list.id, seen);
    for (Snippet& snippet : list.snippets)
        snippet.id = uniqueImportedID(snippet.id, seen);
}

void giveFreshIdentifiers(QList<Folder>& folders, SeenIdentifiers& seen)
{
    LibraryTree::forEachFolder(folders, [&](Folder& folder) {
        folder.id = uniqueImportedID(folder.id, seen);
        for (Prompt& list : folder.prompts)
            giveFreshIdentifiers(list, seen);
    });
}

} // namespace

void giveDuplicateIdentifiersFreshOnes(AppData& library)
{
    SeenIdentifiers seen;
    giveFreshIdentifiers(library.folders, seen);
    for (Prompt& list : library.loosePrompts)
        giveFreshIdentifiers(list, seen);
    giveFreshIdentifiers(library.trashedFolders, seen);
    for (Prompt& list : library.trashedPrompts)
        giveFreshIdentifiers(list, seen);
    for (TrashedSnippet& entry : library.trashedSnippets)
        entry.snippet.id = uniqueImportedID(entry.snippet.id, seen);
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
