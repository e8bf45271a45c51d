// A folder of lists, which may hold further folders.
#pragma once

#include "library/LibraryDate.h"
#include "library/Prompt.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

struct Folder {
    QUuid id;
    QString name;
    QList<Prompt> prompts; // in display order
    QList<Folder> subfolders;
    QDateTime createdAt = LibraryDate::distantPast();

    // Written out: a defaulted comparison can't see through the recursive list.
    bool operator==(const Folder& other) const;
};
