// The copy of a finished snippet text: rendered with the user's answers, put
// on the clipboard as plain text, recorded as recent and announced with the
// copy sound.
#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

class Clipboard;
class Preferences;
class RecentSnippetsStore;
class SoundPlayer;

namespace SnippetCopier {

// Where a copy goes; the shared services unless a test or caller names others.
struct Services {
    Clipboard* clipboard = nullptr;
    RecentSnippetsStore* recents = nullptr;
    SoundPlayer* sound = nullptr;
    Preferences* preferences = nullptr;

    Clipboard& clipboardOrShared() const;
    RecentSnippetsStore& recentsOrShared() const;
    SoundPlayer& soundOrShared() const;
    Preferences& preferencesOrShared() const;
};

// Clears the clipboard and puts `text` on it as its only flavour, even when empty.
void putOnClipboard(Clipboard& clipboard, const QString& text);

// Renders `templateText` with no choices selected and the given values (none:
// nothing substituted), copies it, records the snippet as recent and plays
// the copy sound.
void copyRendered(const QString& templateText, const QUuid& snippetID,
                  const std::optional<QHash<QString, QString>>& values,
                  const Services& services = {});

} // namespace SnippetCopier
