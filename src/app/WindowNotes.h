// The notes at the bottom of the main window that tell of something that
// happened on its own, not as the answer to what the user did (another
// program's version of the library file kept, settings that could not be
// saved, what the start could not do). A note is part of the window: it takes
// neither the keyboard nor the activation, so one that comes while the user
// types takes none of their keys, as an alert would; and notes stand one
// under the other, none hiding another. Each note stays until its OK is
// clicked or the program withdraws it.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

class WindowNotes : public QWidget {
    Q_OBJECT
public:
    explicit WindowNotes(QWidget* parent = nullptr);

    // A note under the ones shown: its title in bold over its message, both
    // shown as they are. The desktop is asked to draw the eye to the window.
    // `seen` runs once the note has been drawn on screen.
    void add(const QString& title, const QString& message, std::function<void()> seen = {});
    // Takes away the notes with this title: what they told is no longer so.
    void withdraw(const QString& title);
    bool isEmpty() const { return count_ == 0; }

signals:
    // A note came or went.
    void changed();

private:
    void remove(QWidget* row);

    QVBoxLayout* rows_ = nullptr;
    int count_ = 0;
};
