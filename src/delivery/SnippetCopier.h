// Copying a snippet from outside the main window (the search panel, the tray):
// at once when it asks nothing, else through the floating fill form; and
// putting a finished text on the clipboard.
#pragma once

#include "delivery/SnippetDelivery.h"
#include "library/CustomVariable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Clipboard;
class VariableFillPanelController;
struct Snippet;

namespace SnippetCopier {

// Where a copy goes and what its system variables and sound read.
using Services = SnippetDelivery::Services;

// Clears the clipboard and puts `text` on it as its only flavour, even when empty.
void putOnClipboard(Clipboard& clipboard, const QString& text);

// Renders `templateText` with no choices selected and the given values (none:
// nothing substituted), copies it, records the snippet as recent and plays
// the copy sound.
void copyRendered(const Services& services, const QString& templateText, const QUuid& snippetID,
                  const std::optional<QHash<QString, QString>>& values);

// Copies the snippet at once when it asks no variable and has no choices;
// otherwise opens the fill form, which copies when the user presses Copy.
// Never launches: from outside the main window a snippet is always copied.
void copy(const Snippet& snippet, const Services& services, VariableFillPanelController& form);

} // namespace SnippetCopier
