// Putting a finished snippet text on the clipboard.
#pragma once

#include <QString>

class Clipboard;

namespace SnippetCopier {

// Clears the clipboard and puts `text` on it as its only flavour, even when empty.
void putOnClipboard(Clipboard& clipboard, const QString& text);

} // namespace SnippetCopier
