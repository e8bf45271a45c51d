// List clean-up of blank snippets.
#include "library/Prompt.h"

#include "text/TextUtil.h"

void Prompt::removeBlankSnippets()
{
    snippets.removeIf([](const Snippet& s) { return text::isBlank(s.content); });
}
