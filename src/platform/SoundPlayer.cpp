/*
 * Looks a sound up by name, one extension at a time.
 */
#include "platform/SoundPlayer.h"

#include <QStandardPaths>

std::optional<QString> SoundPlayer::freedesktopSoundFile(const QString& name)
{
    // Extension outranks folder: a system folder's bell.oga is returned before a bell.wav in the
    // user's own.
    for (const char* extension : {".oga", ".ogg", ".wav"}) {
        const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                     QStringLiteral("sounds/freedesktop/stereo/") +
                                                         name + QLatin1String(extension));
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}
