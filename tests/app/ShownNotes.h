// What the notes at the bottom of a main window say, as the user reads them.
#pragma once

#include "app/ContentView.h"

#include <QLabel>
#include <QStringList>

// The notes shown, in order: each its title in bold and its message.
inline QStringList shownNotes(const ContentView& window)
{
    QStringList notes;
    for (const QLabel* note : window.findChildren<QLabel*>(QStringLiteral("WindowNoteText"))) {
        if (note->isVisible())
            notes << note->text();
    }
    return notes;
}
