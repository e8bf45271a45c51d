// The rows the tree shows, built from the library as the sidebar filters and
// orders it: folders (with their visible children) and lists, each row
// carrying the SidebarSelection that names it.
#pragma once

#include "sidebar/SidebarDisplay.h"

#include <QStandardItemModel>

class SidebarTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    static constexpr int kindRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;

    explicit SidebarTreeModel(QObject* parent = nullptr);

    // Builds the rows again when the folders and lists (snippets aside), the
    // search or the order differ from the last build; true when it did.
    bool rebuild(const AppData& library, const SidebarDisplay::DisplayState& state);

    static std::optional<SidebarSelection> selectionAt(const QModelIndex& index);
    QModelIndex indexOf(const SidebarSelection& item) const;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    void appendChildren(QStandardItem* parent, const SidebarDisplay::FolderList& folders,
                        const SidebarDisplay::PromptList& prompts,
                        const SidebarDisplay::DisplayState& state);
    QStandardItem* folderItem(const Folder& folder, const SidebarDisplay::DisplayState& state);
    QStandardItem* promptItem(const Prompt& prompt);

    QList<Folder> builtFolders_;
    QList<Prompt> builtPrompts_;
    QString builtSearch_;
    std::optional<TreeOrder> builtOrder_;
};
