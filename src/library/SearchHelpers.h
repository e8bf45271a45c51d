// The threads that help one library's searches and the builds of its search
// index: a pool owned by the index (and shared by the indexes made from it),
// so it lives exactly as long as something can still search. The caller of
// a piece of work always takes part itself, so the work goes on when every
// helper is busy elsewhere.
#pragma once

#include <QThreadPool>

#include <atomic>
#include <functional>

class SearchHelpers {
public:
    SearchHelpers();
    // Waits for the helpers that still run.
    ~SearchHelpers();
    SearchHelpers(const SearchHelpers&) = delete;
    SearchHelpers& operator=(const SearchHelpers&) = delete;

    // Runs `participate` on the calling thread and on up to `helpersWanted`
    // idle helpers, and returns once every one that started has finished.
    // Helpers that start after the work is gone find nothing left to take.
    void together(qsizetype helpersWanted, const std::function<void()>& participate);

    // How many searches run at this moment, this one included, while the
    // returned guard lives: searches that run side by side already keep the
    // cores busy, and helpers would only make each wait on the others'.
    class Running {
    public:
        explicit Running(std::atomic<int>& count) : count_(count), now_(++count) {}
        ~Running() { --count_; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        int now() const { return now_; }
        // Whether no other search runs at this moment.
        bool alone() const { return count_.load(std::memory_order_relaxed) == 1; }

    private:
        std::atomic<int>& count_;
        int now_;
    };
    Running searchStarts() { return Running(searches_); }

private:
    QThreadPool pool_;
    std::atomic<int> searches_{0};
};

// Chunks of work handed out in order, each once.
class ChunkQueue {
public:
    explicit ChunkQueue(qsizetype count) : count_(count) {}
    // The next chunk, or -1 once every chunk is taken.
    qsizetype take()
    {
        const qsizetype c = next_.fetch_add(1);
        return c < count_ ? c : -1;
    }

private:
    std::atomic<qsizetype> next_{0};
    qsizetype count_;
};
