// What the tray item's panel and menu offer: the five most recently copied
// snippets that still exist, newest first, then "Search…" and "Settings…".
// Choosing an entry closes the panel and runs the entry's action.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

class LibrarySnapshotStore;
struct LibraryChange;
class RecentSnippetsStore;
struct Snippet;

class MenuBarContent : public QObject {
    Q_OBJECT
public:
    struct Services {
        LibrarySnapshotStore& library;
        const RecentSnippetsStore& recents;
        // Copies a snippet, with the floating fill form when it asks for values.
        std::function<void(const Snippet&)> copy;
        std::function<void()> showSearchPanel;
        std::function<void()> openSettings;
    };

    static constexpr qsizetype recentLimit = 5;
    static constexpr int panelWidth = 400;

    struct RecentRow {
        QUuid id;
        QString description; // trimmed; empty when the snippet has none
        QString title;       // the snippet's one-line display title
        bool operator==(const RecentRow&) const = default;
    };

    explicit MenuBarContent(Services services, QObject* parent = nullptr);

    // Read anew from the two stores on every call; none until the library's
    // first snapshot is out.
    QList<RecentRow> recentRows() const;

    // A recent row: copies the snippet (when it still exists), then closes the panel.
    void chooseRecent(const QUuid& id);
    // "Search…": closes the panel, then shows the search panel.
    void chooseSearch();
    // "Settings…": closes the panel, then opens Settings.
    void chooseSettings();

signals:
    // The recent rows may read differently now: not for a change of the
    // library that touches none of them.
    void changed();
    // The panel is to close.
    void dismissRequested();

private:
    // Whether the recent rows may read differently after `change`.
    bool rowsMayDiffer(const LibraryChange& change) const;

    Services services_;
    bool snapshotPublished_ = false;
};
