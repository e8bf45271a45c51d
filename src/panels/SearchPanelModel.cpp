/*
 * Turns the typed text into a short list of snippets and tracks the highlighted one. A query waits
 * for the debounce and is ranked on a worker thread, while a blank one is answered at once; both
 * end in applyResults, the one place that replaces the rows. Three queries are kept apart: the
 * typed one (query_), the last to pass the pause or be committed (debouncedQuery_), and the one
 * the rows belong to (resultsQuery_).
 */
#include "panels/SearchPanelModel.h"

#include "library/LibrarySnapshotStore.h"
#include "library/RecentSnippetsStore.h"
#include "library/SnippetSearch.h"
#include "platform/Timers.h"

SearchPanelModel::SearchPanelModel(LibrarySnapshotStore& snapshots,
                                   const RecentSnippetsStore& recents, Timers& timers,
                                   Timing timing, QObject* parent)
    : QObject(parent), snapshots_(snapshots), recents_(recents), timing_(timing),
      debounce_(timers.delayedCall([this] { debounceElapsed(); }))
{
    worker_.setMaxThreadCount(1);
    connect(&snapshots_, &LibrarySnapshotStore::snippetsChanged, this,
            &SearchPanelModel::snapshotChanged);
    // The text there is at the start goes through the pause like any other.
    debounce_->start(timing_.searchDebounce);
}

SearchPanelModel::~SearchPanelModel()
{
    // The worker's task uses `this` to post its results, so it must finish before the object goes.
    worker_.waitForDone();
}

void SearchPanelModel::setQuery(const QString& query)
{
    // New typing cancels a Return that still waits for earlier results.
    pendingCommit_ = nullptr;
    const bool changed = query != query_;
    query_ = query;
    setSelectedIndex(0);
    if (changed)
        emit queryChanged();
    debounce_->start(timing_.searchDebounce);
}

void SearchPanelModel::setSelectedIndex(int index)
{
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    emit selectedIndexChanged();
}

void SearchPanelModel::setActive(bool active)
{
    isActive_ = active;
    if (!active)
        pendingCommit_ = nullptr;
}

void SearchPanelModel::reset()
{
    setQuery(QString());
    // Searching directly skips the pause and the isActive_ check, as the controller activates the
    // model only after this.
    runSearch(QString());
}

void SearchPanelModel::runSearch(const QString& query)
{
    // While the library loads the panel takes keys all the same; the search
    // runs when the library's first snapshot is published.
    std::shared_ptr<const LibrarySnapshot> snapshot = snapshots_.snapshotUnlessLoading();
    if (!snapshot)
        return;
    // Blank queries take a number too, so results still on their way from the worker become stale.
    const quint64 generation = ++generation_;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        // The recent list lives on this thread; it names at most twenty snippets.
        applyResults(generation, query, searchSnippets(*snapshot, trimmed, resultLimit, recents_));
        return;
    }
    worker_.start([this, generation, query, trimmed, snapshot = std::move(snapshot)] {
        const QList<FlatSnippet> found = rankSnippets(*snapshot, trimmed, resultLimit);
        QMetaObject::invokeMethod(
            this, [this, generation, query, found] { applyResults(generation, query, found); },
            Qt::QueuedConnection);
    });
}

void SearchPanelModel::applyResults(quint64 generation, const QString& query,
                                    const QList<FlatSnippet>& found)
{
    // If "gi" was search 4 and "git" is search 5, late rows for "gi" are dropped here.
    if (generation != generation_)
        return;
    resultsQuery_ = query;
    results_ = found;
    clampSelection();
    emit resultsChanged();
    if (pendingCommit_) {
        // Emptied before the call, because the callback may hide the panel, and setActive(false)
        // would then clear the function while it runs.
        const auto commit = std::exchange(pendingCommit_, nullptr);
        if (!results_.isEmpty())
            commit(results_.first());
    }
}

bool SearchPanelModel::foundNothing() const
{
    return results_.isEmpty() && resultsQuery_ && !resultsQuery_->trimmed().isEmpty();
}

void SearchPanelModel::clampSelection()
{
    // With the highlight on 4 and two rows left, it moves to 1.
    if (selectedIndex_ >= results_.size())
        setSelectedIndex(results_.isEmpty() ? 0 : int(results_.size()) - 1);
}

void SearchPanelModel::debounceElapsed()
{
    // A letter typed and deleted within the pause starts no new search.
    if (debouncedQuery_ == query_)
        return;
    debouncedQuery_ = query_;
    if (isActive_)
        runSearch(query_);
}

void SearchPanelModel::snapshotChanged()
{
    if (debouncedQuery_ && isActive_)
        runSearch(*debouncedQuery_);
}

void SearchPanelModel::moveSelectionDown()
{
    if (results_.isEmpty())
        return;
    setSelectedIndex(std::min(selectedIndex_ + 1, int(results_.size()) - 1));
}

void SearchPanelModel::moveSelectionUp()
{
    if (results_.isEmpty())
        return;
    setSelectedIndex(std::max(selectedIndex_ - 1, 0));
}

std::optional<FlatSnippet> SearchPanelModel::selectedResult() const
{
    if (selectedIndex_ < 0 || selectedIndex_ >= results_.size())
        return std::nullopt;
    return results_.at(selectedIndex_);
}

bool SearchPanelModel::isSearchPending() const
{
    // Compared untrimmed, so a trailing space counts as pending until its own search is done.
    return resultsQuery_ != query_;
}

void SearchPanelModel::commitSelection(std::function<void(const FlatSnippet&)> commit)
{
    if (!isSearchPending()) {
        if (const auto selected = selectedResult())
            commit(*selected);
        return;
    }
    // Return came before the rows caught up with the typing: the typed
    // query is what the user means, not the rows still on screen.
    debounce_->stop();
    debouncedQuery_ = query_;
    pendingCommit_ = std::move(commit);
    // While the library loads this returns without searching; the commit then waits for
    // snapshotChanged, which reruns the debouncedQuery_ set above.
    runSearch(query_);
}
