// Building the tree's rows.
#include "sidebar/SidebarTreeModel.h"

#include "sidebar/SidebarIcons.h"

#include <algorithm>

using namespace SidebarDisplay;

namespace {

// The rows show names, order and nesting, never snippets: a change inside a
// list, such as every keystroke in the editor, leaves them as they are.
bool sameRows(const QList<Prompt>& a, const QList<Prompt>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Prompt& x, const Prompt& y) {
        return x.id == y.id && x.title == y.title && x.createdAt == y.createdAt;
    });
}

bool sameRows(const QList<Folder>& a, const QList<Folder>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Folder& x, const Folder& y) {
        return x.id == y.id && x.name == y.name && x.createdAt == y.createdAt &&
               sameRows(x.prompts, y.prompts) && sameRows(x.subfolders, y.subfolders);
    });
}

} // namespace

SidebarTreeModel::SidebarTreeModel(QObject* parent) : QStandardItemModel(parent) {}

bool SidebarTreeModel::rebuild(const AppData& library, const DisplayState& state)
{
    if (builtOrder_ == state.order && builtSearch_ == state.searchText &&
        sameRows(builtFolders_, library.folders) && sameRows(builtPrompts_, library.loosePrompts))
        return false;
    builtOrder_ = state.order;
    builtSearch_ = state.searchText;
    builtFolders_ = library.folders;
    builtPrompts_ = library.loosePrompts;

    clear();
    appendChildren(invisibleRootItem(), visibleTopFolders(library, state),
                   visibleLoosePrompts(library, state), state);
    return true;
}

void SidebarTreeModel::appendChildren(QStandardItem* parent, const FolderList& folders,
                                      const PromptList& prompts, const DisplayState& state)
{
    auto appendFolders = [&] {
        for (const Folder& folder : folders)
            parent->appendRow(folderItem(folder, state));
    };
    auto appendPrompts = [&] {
        for (const Prompt& prompt : prompts)
            parent->appendRow(promptItem(prompt));
    };
    if (state.order.foldersFirst()) {
        appendFolders();
        appendPrompts();
    } else {
        appendPrompts();
        appendFolders();
    }
}

QStandardItem* SidebarTreeModel::folderItem(const Folder& folder, const DisplayState& state)
{
    auto* item = new QStandardItem(SidebarIcons::icon(QStringLiteral("folder")), folder.name);
    item->setData(static_cast<int>(SidebarSelection::Kind::folder), kindRole);
    item->setData(QVariant::fromValue(folder.id), idRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                   Qt::ItemIsDropEnabled);
    appendChildren(item, visibleSubfolders(folder, state), visiblePrompts(folder, state), state);
    return item;
}

QStandardItem* SidebarTreeModel::promptItem(const Prompt& prompt)
{
    auto* item = new QStandardItem(SidebarIcons::icon(QStringLiteral("list.bullet")), prompt.title);
    item->setData(static_cast<int>(SidebarSelection::Kind::prompt), kindRole);
    item->setData(QVariant::fromValue(prompt.id), idRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                   Qt::ItemIsDropEnabled);
    return item;
}

std::optional<SidebarSelection> SidebarTreeModel::selectionAt(const QModelIndex& index)
{
    if (!index.isValid())
        return std::nullopt;
    const QVariant kind = index.data(kindRole);
    if (!kind.isValid())
        return std::nullopt;
    return SidebarSelection{static_cast<SidebarSelection::Kind>(kind.toInt()),
                            index.data(idRole).value<QUuid>()};
}

QModelIndex SidebarTreeModel::indexOf(const SidebarSelection& item) const
{
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parentIndex = pending.takeFirst();
        for (int row = 0; row < rowCount(parentIndex); ++row) {
            const QModelIndex child = index(row, 0, parentIndex);
            if (selectionAt(child) == item)
                return child;
            if (hasChildren(child))
                pending.append(child);
        }
    }
    return {};
}

QStringList SidebarTreeModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

Qt::DropActions SidebarTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}
