// List clean-up of blank snippets.
#include "library/Prompt.h"

#include "template/TextUtil.h"

void Prompt::removeBlankSnippets()
{
    snippets.removeIf([](const Snippet& s) { return text::isBlank(s.content); });
}
