// Hands the result of a future that finishes on the highlighter's thread to
// an object of the GUI thread. QFuture::then(context, ...) reads its context
// on the finishing thread and posts to it from there, which races with the
// object being deleted on its own thread (a window closed while its
// colouring runs). A watcher that is the object's child is unhooked from the
// future, under the future's own lock, when the object goes.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

// Calls `onResult` with the future's result on `receiver`'s thread, unless
// `receiver` is gone by then or the future was cancelled without one.
template <class T, class F> void whenFinished(QObject* receiver, QFuture<T> future, F onResult)
{
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, onResult = std::move(onResult)] {
                         watcher->deleteLater();
                         if (watcher->future().resultCount() > 0)
                             onResult(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}
