// A snippet in the Bin, with where it came from so that it can go back.
#pragma once

#include "library/LibraryDate.h"
#include "library/Snippet.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

struct TrashedSnippet {
    Snippet snippet;
    QUuid originPromptID;
    QString originPromptTitle; // the list's title when the snippet was deleted
    qint64 originIndex = 0;    // may be stale or out of range
    QDateTime deletedAt = LibraryDate::distantPast();

    bool operator==(const TrashedSnippet&) const = default;
};
