// The tree's rows and how an update turns into row signals.
#include "sidebar/SidebarTreeModel.h"

#include "sidebar/SidebarIcons.h"

#include <algorithm>

using namespace SidebarDisplay;

// A node of the model's own tree. Model indexes carry its address, so it lives behind a
// unique_ptr: the vector of siblings may shift or grow while the node stays where it is. The
// parent pointer does not own.
struct SidebarTreeModel::Row {
    SidebarSelection item;
    QString title;
    QDateTime createdAt;
    Row* parent = nullptr;
    std::vector<std::unique_ptr<Row>> children;

    // Searches the siblings for this row, so no stored number has to be kept right when rows move.
    // It needs a parent, which the root lacks; indexOfRow turns the root away first.
    int rowInParent() const
    {
        const auto& siblings = parent->children;
        const auto it = std::find_if(siblings.begin(), siblings.end(),
                                     [this](const auto& sibling) { return sibling.get() == this; });
        return int(it - siblings.begin());
    }
};

struct SidebarTreeModel::Wanted {
    SidebarSelection item;
    QString title;
    QDateTime createdAt;
    QList<Wanted> children;
};

// The root is a row that is never shown; it stands for the invalid index and holds the top-level
// rows.
SidebarTreeModel::SidebarTreeModel(SidebarIcons& icons, QObject* parent)
    : QAbstractItemModel(parent), icons_(icons), root_(std::make_unique<Row>())
{
}

// Defined here, where Row is a complete type, because the unique_ptr to it must be able to delete
// it.
SidebarTreeModel::~SidebarTreeModel() = default;

// Builds the wanted rows of one level and, through the recursion, those below it. Filtering and
// sorting within each group are left to the visible... functions; here only the two groups are put
// in order, the same way at every level.
QList<SidebarTreeModel::Wanted> SidebarTreeModel::wantedChildren(const FolderList& folders,
                                                                 const PromptList& prompts,
                                                                 const DisplayState& state) const
{
    QList<Wanted> out;
    auto addFolders = [&] {
        for (const Folder& folder : folders) {
            out.append({SidebarSelection::folder(folder.id), folder.name, folder.createdAt,
                        wantedChildren(visibleSubfolders(folder, state),
                                       visiblePrompts(folder, state), state)});
        }
    };
    auto addPrompts = [&] {
        for (const Prompt& prompt : prompts)
            out.append({SidebarSelection::prompt(prompt.id), prompt.title, prompt.createdAt, {}});
    };
    if (state.order.foldersFirst()) {
        addFolders();
        addPrompts();
    } else {
        addPrompts();
        addFolders();
    }
    return out;
}

bool SidebarTreeModel::update(const AppData& library, const DisplayState& state)
{
    return reconcile(*root_, {},
                     wantedChildren(visibleTopFolders(library, state),
                                    visibleLoosePrompts(library, state), state));
}

// Builds the row with its whole subtree before it is attached, so one insert signal for the top
// row covers everything below it.
std::unique_ptr<SidebarTreeModel::Row> SidebarTreeModel::makeRow(const Wanted& wanted,
                                                                 Row* parent) const
{
    auto row = std::make_unique<Row>();
    row->item = wanted.item;
    row->title = wanted.title;
    row->createdAt = wanted.createdAt;
    row->parent = parent;
    for (const Wanted& child : wanted.children)
        row->children.push_back(makeRow(child, row.get()));
    return row;
}

// Three passes, each relying on the one before: removal leaves only wanted rows, placing makes the
// row at i match wanted[i], and the last pass can then pair them by number. Rows A B C with C A D
// wanted: B goes, C moves to place 0, D is inserted at 2. An item must appear only once in a
// level.
bool SidebarTreeModel::reconcile(Row& parent, const QModelIndex& parentIndex,
                                 const QList<Wanted>& wanted)
{
    bool changed = false;
    auto& children = parent.children;
    SidebarSelectionSet wantedItems;
    wantedItems.reserve(wanted.size());
    for (const Wanted& want : wanted)
        wantedItems.insert(want.item);
    // Rows that went, from the bottom up.
    for (int i = int(children.size()) - 1; i >= 0; --i) {
        if (wantedItems.contains(children[size_t(i)]->item))
            continue;
        // Counting down keeps the numbers still to be visited valid after each erase.
        beginRemoveRows(parentIndex, i, i);
        children.erase(children.begin() + i);
        endRemoveRows();
        changed = true;
    }
    // Each place in order: the row already there, one moved up from further
    // down, or a new one.
    for (int i = 0; i < wanted.size(); ++i) {
        const Wanted& want = wanted[i];
        if (size_t(i) < children.size() && children[size_t(i)]->item == want.item)
            continue;
        // Places before i are already settled, so the search starts at i.
        const auto found = std::find_if(children.begin() + i, children.end(),
                                        [&](const auto& row) { return row->item == want.item; });
        if (found != children.end()) {
            const int from = int(found - children.begin());
            // The move is always upwards: place i holds another item, so from is greater than i.
            // Qt refuses a move whose target lies between the source and the place just after it,
            // which cannot happen here.
            beginMoveRows(parentIndex, from, from, parentIndex, i);
            // The row is taken out of its slot before the erase, which would otherwise destroy it
            // while indexes still point at it.
            std::unique_ptr<Row> moved = std::move(*found);
            children.erase(found);
            children.insert(children.begin() + i, std::move(moved));
            endMoveRows();
        } else {
            beginInsertRows(parentIndex, i, i);
            children.insert(children.begin() + i, makeRow(want, &parent));
            endInsertRows();
        }
        changed = true;
    }
    // The rows stand in order; their names and their children follow.
    for (int i = 0; i < wanted.size(); ++i) {
        Row& row = *children[size_t(i)];
        const Wanted& want = wanted[i];
        const QModelIndex rowIndex = index(i, 0, parentIndex);
        if (row.title != want.title || row.createdAt != want.createdAt) {
            row.title = want.title;
            row.createdAt = want.createdAt;
            emit dataChanged(rowIndex, rowIndex);
            changed = true;
        }
        // The recursive call stands first so that it always runs; behind "changed ||" it would be
        // skipped for every folder after the first change. Newly inserted folders pass through as
        // well and find nothing to do.
        if (row.item.isFolder())
            changed = reconcile(row, rowIndex, want.children) || changed;
    }
    return changed;
}

// Precondition for the other methods: a valid index must come from this model, as its internal
// pointer is read as a Row.
SidebarTreeModel::Row* SidebarTreeModel::rowAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Row*>(index.internalPointer()) : root_.get();
}

QModelIndex SidebarTreeModel::indexOfRow(const Row* row) const
{
    if (!row || row == root_.get())
        return {};
    return createIndex(row->rowInParent(), 0, const_cast<Row*>(row));
}

// A row number out of range or a column other than 0 gives the invalid index.
QModelIndex SidebarTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Row* holder = rowAt(parent);
    if (column != 0 || row < 0 || size_t(row) >= holder->children.size())
        return {};
    return createIndex(row, 0, holder->children[size_t(row)].get());
}

// Top-level rows have the root as parent, which indexOfRow turns into the invalid index, as Qt
// expects.
QModelIndex SidebarTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOfRow(rowAt(child)->parent);
}

// By Qt's convention only column 0 has children.
int SidebarTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(rowAt(parent)->children.size());
}

int SidebarTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant SidebarTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row& row = *rowAt(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.title;
    case Qt::DecorationRole:
        return icons_.icon(row.item.isFolder() ? QStringLiteral("folder")
                                               : QStringLiteral("list.bullet"));
    case kindRole:
        return static_cast<int>(row.item.kind);
    case idRole:
        return QVariant::fromValue(row.item.id);
    case createdRole:
        return row.createdAt;
    default:
        return {};
    }
}

// The invalid index stands for the empty area around the rows: it can take a drop but cannot be
// selected or dragged.
Qt::ItemFlags SidebarTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// Reads the item through the data roles and not through the internal pointer, so it needs no Row
// and can be static. An index without a kind gives nullopt.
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

// Searches the whole tree with a stack of its own, so the cost grows with the number of rows. An
// item that is filtered out has no row and gives the invalid index, which callers must check.
QModelIndex SidebarTreeModel::indexOf(const SidebarSelection& item) const
{
    std::vector<const Row*> pending{root_.get()};
    while (!pending.empty()) {
        const Row* holder = pending.back();
        pending.pop_back();
        for (const auto& row : holder->children) {
            if (row->item == item)
                return indexOfRow(row.get());
            pending.push_back(row.get());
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
