// Whole-library clean-up of blank snippets.
#include "library/AppData.h"

#include "text/TextUtil.h"

void AppData::removeBlankSnippets()
{
    for (Prompt& list : loosePrompts)
        list.removeBlankSnippets();
    for (Folder& folder : folders)
        folder.removeBlankSnippets();
    for (Prompt& list : trashedPrompts)
        list.removeBlankSnippets();
    for (Folder& folder : trashedFolders)
        folder.removeBlankSnippets();
    trashedSnippets.removeIf(
        [](const TrashedSnippet& t) { return text::isBlank(t.snippet.content); });
}
