// The one navigation state of a main window.
#include "sidebar/NavigationState.h"

// Each setter ignores an equal value, and otherwise stores first and emits afterwards, so handlers
// read the new state and followers that write a value back cause no loop.
void NavigationState::setSelection(const OptionalSidebarSelection& selection)
{
    if (selection == selection_)
        return;
    selection_ = selection;
    if (selection && selection->isPrompt())
        lastSelection_ = selection;
    emit selectionChanged(selection_);
}

void NavigationState::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged(searchText_);
}

void NavigationState::setExpandedFolders(const QSet<QUuid>& folders)
{
    if (folders == expandedFolders_)
        return;
    expandedFolders_ = folders;
    emit expandedFoldersChanged(expandedFolders_);
}

void NavigationState::setExpanded(const QUuid& folderID, bool expanded)
{
    // Changes a copy, so that setExpandedFolders() can still compare with the old set and stays
    // silent when nothing changed.
    QSet<QUuid> folders = expandedFolders_;
    if (expanded)
        folders.insert(folderID);
    else
        folders.remove(folderID);
    setExpandedFolders(folders);
}

void NavigationState::reset()
{
    setSearchText(QString());
    // This value has no signal, so it is cleared before selectionChanged goes out.
    lastSelection_.reset();
    if (selection_) {
        selection_.reset();
        emit selectionChanged(selection_);
    }
    setExpandedFolders({});
}
