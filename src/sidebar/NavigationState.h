// Where the user is in the library tree, held once for a main window: the
// selected folder or list, the list last selected, the search text and the
// expanded folders. The window's detail pane and the sidebar both read and
// change this one copy and follow its signals.
#pragma once

#include "sidebar/SidebarSelection.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

class NavigationState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    OptionalSidebarSelection selection() const { return selection_; }
    // The list selected last; a folder selection leaves it as it was.
    OptionalSidebarSelection lastSelection() const { return lastSelection_; }
    QString searchText() const { return searchText_; }
    QSet<QUuid> expandedFolders() const { return expandedFolders_; }

    void setSelection(const OptionalSidebarSelection& selection);
    void setSearchText(const QString& text);
    void setExpandedFolders(const QSet<QUuid>& folders);
    void setExpanded(const QUuid& folderID, bool expanded);
    // Nothing selected, no list remembered, no search, every folder closed:
    // the state of a library that was just replaced.
    void reset();

signals:
    void selectionChanged(const OptionalSidebarSelection& selection);
    void searchTextChanged(const QString& text);
    void expandedFoldersChanged(const QSet<QUuid>& folders);

private:
    OptionalSidebarSelection selection_;
    OptionalSidebarSelection lastSelection_;
    QString searchText_;
    QSet<QUuid> expandedFolders_;
};
