// The user's order of the folder and list tree (sort key, direction, and
// whether folders come before or after lists), stored under "treeSortBy",
// "treeSortOrder" and "treeFolderPosition". The sidebar and the main window
// read the same settings and sort with the same rules.
#pragma once

#include <QCollator>
#include <QList>
#include <QString>

#include <algorithm>

class Preferences;

enum class TreeSortBy { name, created };
enum class TreeSortOrder { ascending, descending };
enum class TreeFolderPosition { foldersOnTop, foldersOnBottom };

QString rawValue(TreeSortBy value);
QString rawValue(TreeSortOrder value);
QString rawValue(TreeFolderPosition value);

struct TreeOrder {
    static inline const QString sortByKey = QStringLiteral("treeSortBy");
    static inline const QString sortOrderKey = QStringLiteral("treeSortOrder");
    static inline const QString folderPositionKey = QStringLiteral("treeFolderPosition");

    TreeSortBy sortBy = TreeSortBy::name;
    TreeSortOrder sortOrder = TreeSortOrder::ascending;
    TreeFolderPosition folderPosition = TreeFolderPosition::foldersOnBottom;

    // A missing key, or a stored string that is no raw value, reads as the default.
    static TreeOrder load(const Preferences& preferences);
    static void store(Preferences& preferences, TreeSortBy value);
    static void store(Preferences& preferences, TreeSortOrder value);
    static void store(Preferences& preferences, TreeFolderPosition value);

    bool foldersFirst() const { return folderPosition == TreeFolderPosition::foldersOnTop; }

    friend bool operator==(const TreeOrder&, const TreeOrder&) = default;
};

// The collator of the tree's name order: the user's locale, ignoring case.
QCollator treeNameCollator();

// Items in tree order. Stable: items whose names are equal apart from case, or
// that were created at the same instant, keep their stored order in both
// directions, so a descending sort is not simply the reverse of an ascending one.
template <class T, class NameOf, class CreatedOf>
QList<T> treeSorted(QList<T> items, const TreeOrder& order, NameOf nameOf, CreatedOf createdOf)
{
    const bool ascending = order.sortOrder == TreeSortOrder::ascending;
    if (order.sortBy == TreeSortBy::name) {
        const QCollator collator = treeNameCollator();
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
            const int c = collator.compare(nameOf(a), nameOf(b));
            return ascending ? c < 0 : c > 0;
        });
    } else {
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
            return ascending ? createdOf(a) < createdOf(b) : createdOf(b) < createdOf(a);
        });
    }
    return items;
}
