// Turns SIGTERM, SIGINT and SIGHUP into a request to quit, so that a program
// ended by its session, its terminal or `kill` quits the way the Quit command
// does and its last library write reaches the disk. The handler only writes a
// byte to a pipe, all a signal handler may safely do; the pipe's other end
// wakes the event loop, which asks to quit.
//
// A quit is also kept to a deadline, whatever the GUI thread is doing (a long
// layout, a wait): once a signal came or startDeadline() was called, a thread
// of its own gives the program `grace` to end by itself, then runs the last
// words (the last save) and ends the process once they are done: with
// status 0, or with 1 and their failure on stderr when they failed; once
// the program has said how it ends (forgetLastWords()), with that. Last words
// that are not done within `lastWordsBound` (a save stuck on a file system
// that no longer answers) are cut off: what they wait for is stopped from
// taking effect later (setCutoff()), so that they end with what is on disk
// by then, and they get `cutoffBound` more to say so and to answer for it.
// Last words that can't be cut off, or are not done by then either, are
// given up: the process ends with status 1.
#pragma once

#include "result/Result.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals for as long as it lives; one at a time per process.
    explicit QuitSignals(std::chrono::milliseconds grace = std::chrono::seconds(3),
                         std::chrono::milliseconds lastWordsBound = std::chrono::seconds(5),
                         std::chrono::milliseconds cutoffBound = std::chrono::seconds(30),
                         QObject* parent = nullptr);
    // Gives the signals their default action back; a deadline that runs is
    // called off.
    ~QuitSignals() override;

    // What must happen before the process ends when the deadline passes,
    // run on the deadline's thread: it must be safe from any thread. Until
    // forgetLastWords(), whatever it uses must stay. Its failure is the line
    // the process writes on stderr as it ends.
    using LastWords = std::function<Result<void, QString>()>;
    void setLastWords(LastWords lastWords);
    // Run on the deadline's thread when the last words are late: stops what
    // they wait for from taking effect from now on, so that they end soon,
    // within a bound of its own. Answers whether it could; when it could not,
    // the last words are given up at once. Safe from any thread, as the
    // last words are.
    using Cutoff = std::function<bool()>;
    void setCutoff(Cutoff cutoff);
    // Once this returns, the last words and the cutoff are no longer run,
    // and a deadline that passes ends the process with `status`: the one the
    // program ends with by itself, which says already why. When the last
    // words run already, the process ends without returning.
    void forgetLastWords(int status);
    // Starts the deadline for a quit the program itself was asked for; any
    // thread.
    void startDeadline();

signals:
    // On the event loop, once for each batch of signals received.
    void quitRequested();

private:
    void drain();
    void keepDeadline();

    const std::chrono::milliseconds grace_;
    const std::chrono::milliseconds lastWordsBound_;
    const std::chrono::milliseconds cutoffBound_;
    QSocketNotifier* notifier_ = nullptr;
    std::mutex lastWordsMutex_;
    LastWords lastWords_;
    // What the process ends with at the deadline once the last words are
    // forgotten.
    int statusWithoutLastWords_ = 0;
    // Apart: the last words hold theirs while they run.
    std::mutex cutoffMutex_;
    Cutoff cutoff_;
    std::thread deadline_;
};
