// A list of snippets (called a prompt in the model, a list on screen).
#pragma once

#include "library/LibraryDate.h"
#include "library/Snippet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

struct Prompt {
    QUuid id;
    QString title;
    QList<Snippet> snippets; // in display order
    QDateTime createdAt = LibraryDate::distantPast();

    bool operator==(const Prompt&) const = default;

    // Drops the snippets whose content is blank.
    void removeBlankSnippets();
};
