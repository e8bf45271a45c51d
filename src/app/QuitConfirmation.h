// A quit the user chose in a window (Ctrl+Q, File > Quit, the tray's Quit):
// the newest library is first written at once, without waiting for the
// pause the writer leaves after the last key, and a save that failed is
// tried again. While the library as it was then is still not on disk after
// that, it asks first, naming what isn't saved and why; what an agent writes
// meanwhile holds the quit up no longer. Keeping Quillory open keeps
// the work, and the saves go on being tried; quitting without saving ends
// the program as any quit that leaves the library unsaved does (status 1,
// the reason on stderr). A save that succeeds while the question is up
// makes it untrue: it is withdrawn, and the quit goes ahead with nothing
// lost. Quits nobody can be asked about (the quit signals, the session's
// end) don't come here.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class LibraryStore;
struct LibraryChange;
struct SaveError;

class QuitConfirmation {
public:
    struct Question {
        // What isn't saved, as the question's headline.
        QString text;
        // Why, and what each answer does.
        QString details;

        bool operator==(const Question&) const = default;
    };
    // Puts the question; true: quit without saving.
    using Ask = std::function<bool(const Question& question)>;

    // `withdraw` takes the question that is up away; its Ask then answers.
    QuitConfirmation(LibraryStore& library, Ask ask, std::function<void()> withdraw,
                     std::function<void()> quit);

    // Quits at once when the newest library is on disk. Otherwise has it
    // written, and once that has ended (later, on the event loop) quits or
    // asks. Chosen again meanwhile, or while the question is up, it does
    // nothing: the one quit under way answers both.
    void quitChosen();

    // The question for `unsaved` changes whose last save failed with `error`.
    static Question question(const LibraryChange& unsaved, const SaveError& error);

private:
    // Has the newest library written, and decides once that has ended:
    // whether that library is on disk.
    void save();
    void saveEnded(bool wroteWhatWasThere);
    void ask();

    LibraryStore& library_;
    const Ask ask_;
    const std::function<void()> withdraw_;
    const std::function<void()> quit_;
    bool underWay_ = false;
    // What the decision after a save is queued on: gone with this object.
    QObject context_;
};
