// Holds a highlighter's thread in one job of the views' lane until released
// (or until it goes), so that a test knows that nothing it queues meanwhile
// has begun: views' renders behind it, saved snippets' renders, the walk.
// It can note what runs after it.
#pragma once

#include "editor/SharedHighlighter.h"

#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <mutex>

class BlockedHighlighter {
public:
    // Returns once the highlighter's thread is inside the blocking job.
    explicit BlockedHighlighter(SharedHighlighter& highlighter)
    {
        std::promise<void> started;
        std::future<void> inside = started.get_future();
        highlighter.queue(SharedHighlighter::newKey(), SharedHighlighter::Lane::visible,
                          [started = std::make_shared<std::promise<void>>(std::move(started)),
                           released = released_](const SyntaxColoring::CodeColorer&) {
                              started->set_value();
                              released.wait();
                          });
        inside.wait();
    }
    ~BlockedHighlighter() { release(); }
    BlockedHighlighter(const BlockedHighlighter&) = delete;
    BlockedHighlighter& operator=(const BlockedHighlighter&) = delete;

    void release()
    {
        if (!isReleased_) {
            isReleased_ = true;
            release_.set_value();
        }
    }

    // A job that notes `name` when it runs.
    SharedHighlighter::Work noting(const QString& name)
    {
        return [ran = ran_, name](const SyntaxColoring::CodeColorer&) {
            std::lock_guard lock(ran->mutex);
            ran->names << name;
        };
    }
    QStringList ran() const
    {
        std::lock_guard lock(ran_->mutex);
        return ran_->names;
    }

private:
    struct Ran {
        std::mutex mutex;
        QStringList names;
    };

    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool isReleased_ = false;
    std::shared_ptr<Ran> ran_ = std::make_shared<Ran>();
};
