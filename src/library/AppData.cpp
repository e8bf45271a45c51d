// Whole-library clean-up of blank snippets.
#include "library/AppData.h"

#include "library/LibraryTree.h"
#include "text/TextUtil.h"

// The Bin keeps folders, lists and single snippets in three separate fields, so each gets its own
// pass. A trashed snippet is judged by its content alone.
void AppData::removeBlankSnippets()
{
    const auto clean = [](Prompt& list) { list.removeBlankSnippets(); };
    LibraryTree::forEachList(*this, clean);
    LibraryTree::forEachListInFolders(trashedFolders, clean);
    for (Prompt& list : trashedPrompts)
        list.removeBlankSnippets();
    trashedSnippets.removeIf(
        [](const TrashedSnippet& t) { return text::isBlank(t.snippet.content); });
}
