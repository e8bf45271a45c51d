// Cleaning a library read from an archive before anything uses it: unique
// identifiers across the whole library, description blocks moved out of the
// content, blank snippets dropped; and, for a restore, launch snippets flagged
// for review. Pure functions on values.
#pragma once

#include "library/AppData.h"
#include "library/IdentifierHash.h"

#include <QList>
#include <QUuid>

#include <optional>

// The walk: folders (each folder, its lists with their snippets, then its
// subfolders), loose lists, Bin folders, Bin lists, Bin snippets. The first
// holder of an identifier keeps it; later ones get a new random one. Nothing
// that refers to an identifier is adjusted. The result has schema version 1.
AppData normalizeImportedLibrary(AppData library);

// The same walk for a library loaded from the library file: the first holder
// of an identifier keeps it, later ones get a new random one; nothing else
// changes. Whether an identifier was replaced.
bool giveDuplicateIdentifiersFreshOnes(AppData& library);

using SeenIdentifiers = IdentifierSet;
Folder normalizeImportedFolder(Folder folder, SeenIdentifiers& seen);
Prompt normalizeImportedList(Prompt list, SeenIdentifiers& seen);
// Nothing when the snippet's content is blank once its description block is out.
std::optional<Snippet> normalizeImportedSnippet(Snippet snippet, SeenIdentifiers& seen);
QUuid uniqueImportedID(const QUuid& id, SeenIdentifiers& seen);

// Sets needsReview on every snippet that has a launch target; others keep theirs.
QList<Prompt> markLaunchSnippetsForReview(QList<Prompt> lists);
QList<Folder> markLaunchSnippetsForReview(QList<Folder> folders);
// The whole library, the Bin included, so that a snippet restored from the
// Bin later still carries its mark.
AppData markLaunchSnippetsForReview(AppData library);
