// The whole library as one value: folders, lists outside any folder, and the
// Bin. Copied, compared by value and written back whole.
#pragma once

#include "library/Folder.h"
#include "library/Prompt.h"
#include "library/TrashedSnippet.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// A snippet found in the library, with the list that holds it.
struct FoundSnippet {
    Snippet snippet;
    QUuid listID;
    QString listTitle;

    bool operator==(const FoundSnippet&) const = default;
};

struct AppData {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QList<Folder> folders;
    QList<Prompt> loosePrompts;
    QList<Folder> trashedFolders;
    QList<Prompt> trashedPrompts;
    QList<TrashedSnippet> trashedSnippets;

    bool operator==(const AppData&) const = default;

    // Lookups and edits over the live library (the Bin is never searched).
    std::optional<FoundSnippet> findSnippet(const QUuid& id) const;
    bool replaceSnippet(const Snippet& snippet, const QUuid& listID);
    static std::optional<FoundSnippet> findSnippetInFolder(const QUuid& snippetID,
                                                           const Folder& folder);
    static bool replaceSnippetInFolders(const Snippet& snippet, const QUuid& listID,
                                        QList<Folder>& folders);

    // Ports claimed by the app cards of `lists` / `folders`, leaving out the
    // snippet `excluded`.
    static void collectAppPorts(const QList<Prompt>& lists, const std::optional<QUuid>& excluded,
                                QSet<int>& ports);
    static void collectAppPortsInFolders(const QList<Folder>& folders,
                                         const std::optional<QUuid>& excluded, QSet<int>& ports);
    // The union over the loose lists and the folders.
    QSet<int> takenAppPorts(const std::optional<QUuid>& excluded = std::nullopt) const;

    // Drops every blank snippet, live and in the Bin; lists and folders stay.
    void removeBlankSnippets();
};

// Puts a Bin entry's snippet back into the list it came from, or into a new
// loose list when that list is gone. True when a new list was made. The caller
// removes the entry from trashedSnippets.
bool restoreTrashedSnippet(const TrashedSnippet& entry, QList<Folder>& folders,
                           QList<Prompt>& loosePrompts);
