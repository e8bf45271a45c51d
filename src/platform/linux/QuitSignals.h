// Turns SIGTERM, SIGINT and SIGHUP into a request to quit, so that a program
// ended by its session, its terminal or `kill` quits the way the Quit command
// does and its last library write reaches the disk. The handler only writes a
// byte to a pipe, all a signal handler may safely do; the pipe's other end
// wakes the event loop, which asks to quit.
#pragma once

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals for as long as it lives; one at a time per process.
    explicit QuitSignals(QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~QuitSignals() override;

signals:
    // On the event loop, once for each batch of signals received.
    void quitRequested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};
