// The answers the agent server owes: requests handed to the tools whose
// answers have not been sent yet. A quit that ends the process from another
// thread while the window thread is busy waits for them, so that a write
// whose save is on disk is answered before the process ends; the window
// thread's own quit answers them or takes the writes back, and then nothing
// is owed any more.
#pragma once

#include <condition_variable>
#include <mutex>

class MCPOwedAnswers {
public:
    // A request was handed to the tools, and its answer was sent (or will
    // never be: its connection or its server went).
    void owe();
    void pay();
    // The quit has answered what it could and taken the other writes back:
    // from now on nothing waits.
    void settle();
    // Any thread: blocks while an answer is owed, until the quit settles.
    void waitUntilPaid();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int owed_ = 0;
    bool settled_ = false;
};
