// The two requests "Back Up Library…" and "Restore Library…", sent by the
// menu commands and by Settings, and answered by every open main window. The
// run has one, made by the composition root.
#pragma once

#include <QObject>

class LibraryIONotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void backUpLibrary();
    void restoreLibrary();
};
