// The whole library as one value: folders, lists outside any folder, and the
// Bin. Copied, compared by value and written back whole.
#pragma once

#include "library/Folder.h"
#include "library/LibraryFileVersion.h"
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

class DataFolder;
struct LibraryLoadResult;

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

    // The library file.

    // Reads data.json of `folder`. Never fails: a missing, damaged or
    // unreadable file gives the starter library. Only a regular file (links
    // followed) of at most maxDataFileSize bytes is read; anything else
    // counts as damaged. `now` dates a file set aside and a sample library.
    static LibraryLoadResult loadWithReport(const DataFolder& folder, const QDateTime& now);
    static constexpr qint64 maxDataFileSize = qint64(1) << 30;
    // Copies the file into the backups folder of `folder` as
    // "corrupt-<reason>-<seconds>-<tag>.json"; the path of the copy, or empty.
    static QString quarantineDataFile(const DataFolder& folder, const QString& file,
                                      const QString& reason, const QDateTime& now);
    // Like quarantineDataFile, but renames the file there (no free space
    // needed), copying only when the rename fails and `mayCopy` is set.
    static QString moveDataFileAside(const DataFolder& folder, const QString& file,
                                     const QString& reason, const QDateTime& now,
                                     bool mayCopy = true);
    // Where quarantineDataFile would put a copy made at `now`; makes the
    // backups folder (0700) when missing.
    static QString setAsidePath(const DataFolder& folder, const QString& reason,
                                const QDateTime& now);
    // The name of that copy in the backups folder.
    static QString setAsideName(const QString& reason, const QDateTime& now);

    // The starter library among the resources, else the sample library.
    static AppData defaultLibrary(const QDateTime& now);
    static std::optional<AppData> decodeStarterArchive(const QByteArray& bytes);
    // Lists without snippets are dropped; needsReview is cleared.
    static QList<Prompt> cleanStarterLists(const QList<Prompt>& lists);
    static QList<Folder> cleanStarterFolders(const QList<Folder>& folders);
    // Folders Work (with the list Kickoff Notes) and Personal; loose lists
    // Hello and World; no snippets; fresh ids; created at `now`.
    static AppData sampleLibrary(const QDateTime& now);
};

// What the main window tells the user once about a load that went wrong.
struct LibraryLoadNotice {
    QString title;
    QString message;

    bool isEmpty() const { return title.isEmpty(); }
};

// What loading the library file found, beyond the library itself.
struct LibraryLoadResult {
    AppData library;
    // data.json could be neither read nor set aside: writing over it would
    // lose it, so this session must not.
    bool mustNotOverwrite = false;
    // Where a damaged or newer file was set aside, if it was.
    QString setAsidePath;
    // The version of data.json that was read, none when there was none: a
    // save replaces no other version unseen.
    std::optional<LibraryFileVersion> file;
    // The load left out what it couldn't read, which the next save would
    // lose for good: data.json is to be copied here before it is written.
    QString keepCopyAt;
    LibraryLoadNotice notice;
    // `file` holds `library`: read again, it gives the same library. Not so
    // when the load migrated it, left something out or made new
    // identifiers, nor for the starter library.
    bool fileHoldsLibrary = false;
};

// Puts a Bin entry's snippet back into the list it came from, or into a new
// loose list, created at `now`, when that list is gone. True when a new list
// was made. The caller removes the entry from trashedSnippets.
bool restoreTrashedSnippet(const TrashedSnippet& entry, AppData& library, const QDateTime& now);
// Puts the entries' snippets back as restoreTrashedSnippet puts back each,
// one after the other in their order, in one walk of the library and one
// pass over each list that takes some, however many there are. Answers the
// ids of the lists made, in the order they were appended.
QList<QUuid> restoreTrashedSnippets(const QList<TrashedSnippet>& entries, AppData& library,
                                    const QDateTime& now);
