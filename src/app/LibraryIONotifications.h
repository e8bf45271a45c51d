// The two requests "Back Up Library…" and "Restore Library…", sent by the
// menu commands and by Settings, and answered by every open main window.
#pragma once

#include <QObject>

class LibraryIONotifications : public QObject {
    Q_OBJECT
public:
    static LibraryIONotifications& shared();

signals:
    void backUpLibrary();
    void restoreLibrary();

private:
    LibraryIONotifications() = default;
};
