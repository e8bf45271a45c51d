#include "delivery/SnippetCopier.h"

#include "platform/Clipboard.h"

namespace SnippetCopier {

void putOnClipboard(Clipboard& clipboard, const QString& text)
{
    clipboard.setContents({text, std::nullopt, std::nullopt});
}

} // namespace SnippetCopier
