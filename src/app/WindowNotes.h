// The notes at the bottom of the main window that tell of something that
// happened on its own, not as the answer to what the user did (another
// program's version of the library file kept, say). A note takes neither the
// keyboard nor the activation: one that comes while the user types takes
// none of their keys, as an alert would. Each note stays until its OK is
// clicked.
#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

class WindowNotes : public QWidget {
    Q_OBJECT
public:
    explicit WindowNotes(QWidget* parent = nullptr);

    // A note under the ones shown: its title in bold over its message, both
    // shown as they are.
    void add(const QString& title, const QString& message);
    bool isEmpty() const { return count_ == 0; }

signals:
    // A note came or went.
    void changed();

private:
    QVBoxLayout* rows_ = nullptr;
    int count_ = 0;
};
