// The search panel's state: the typed query, at most five results, best
// first, and the highlighted row. Typing moves the highlight to the first row
// at once; the rows follow 70 ms after the last keystroke, and follow changes
// of the library while the panel is in use. An empty query lists the snippets
// copied last. Searches run on a worker against the immutable snapshot, so a
// keystroke never waits for the library to be scanned.
#pragma once

#include "library/FlatSnippet.h"
#include "library/LibrarySnapshot.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class DelayedCall;
class LibrarySnapshotStore;
class RecentSnippetsStore;
class Timers;

class SearchPanelModel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype resultLimit = 5;

    // Delays in milliseconds.
    struct Timing {
        int searchDebounce = 70;
    };

    SearchPanelModel(LibrarySnapshotStore& snapshots, const RecentSnippetsStore& recents,
                     Timers& timers, Timing timing, QObject* parent = nullptr);
    ~SearchPanelModel() override;

    const QString& query() const { return query_; }
    // Every new text selects the first row at once and restarts the pause
    // after which it is searched.
    void setQuery(const QString& query);
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    const QList<FlatSnippet>& results() const { return results_; }
    // The rows answer a typed query with nothing. An empty query without
    // recent snippets is no search, so it finds nothing to say.
    bool foundNothing() const;

    // Searches run only while the panel is in use; the results stay as they
    // were while it is not.
    bool isActive() const { return isActive_; }
    void setActive(bool active);

    // A fresh, empty search: the recent snippets, the first one selected.
    void reset();
    // Recomputes the results for `query` against the current snapshot, once
    // there is one.
    void runSearch(const QString& query);

    // Neither wraps around; both do nothing without results.
    void moveSelectionDown();
    void moveSelectionUp();
    std::optional<FlatSnippet> selectedResult() const;

    // Return: hands `commit` the selected result of the query as typed. When
    // the rows don't show that query yet (the pause after the last keystroke
    // has not run out, or its search is still running), it is searched now
    // and its first result committed once found. Nothing is committed when
    // there is no result, or when the query changes meanwhile.
    void commitSelection(std::function<void(const FlatSnippet&)> commit);

    // True while the rows show another query than the one typed.
    bool isSearchPending() const;

signals:
    void queryChanged();
    void selectedIndexChanged();
    void resultsChanged();

private:
    void debounceElapsed();
    void snapshotChanged();
    void applyResults(quint64 generation, const QString& query, const QList<FlatSnippet>& found);
    void clampSelection();

    LibrarySnapshotStore& snapshots_;
    const RecentSnippetsStore& recents_;
    Timing timing_;
    std::unique_ptr<DelayedCall> debounce_;
    QString query_;
    int selectedIndex_ = 0;
    QList<FlatSnippet> results_;
    bool isActive_ = false;
    // The last query that came through the pause; unset until the first one did.
    std::optional<QString> debouncedQuery_;
    // The query whose results the rows show, and the newest search started.
    std::optional<QString> resultsQuery_;
    quint64 generation_ = 0;
    std::function<void(const FlatSnippet&)> pendingCommit_;
    // One search at a time; a newer one makes an older one's results stale.
    QThreadPool worker_;
};
