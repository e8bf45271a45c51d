// Reading and writing the tree order settings.
#include "sidebar/TreeOrder.h"

#include "platform/Preferences.h"

// Maps each order enum to the string kept in Preferences and back, and builds the collator for
// name order. The rawValue overloads serve both directions: store writes their result, and
// readSetting looks for the case whose rawValue equals the stored text. Changing one of these
// strings therefore makes a setting saved under the old one read as the default.
QString rawValue(TreeSortBy value)
{
    return value == TreeSortBy::name ? QStringLiteral("name") : QStringLiteral("created");
}

QString rawValue(TreeSortOrder value)
{
    return value == TreeSortOrder::ascending ? QStringLiteral("ascending")
                                             : QStringLiteral("descending");
}

QString rawValue(TreeFolderPosition value)
{
    return value == TreeFolderPosition::foldersOnTop ? QStringLiteral("foldersOnTop")
                                                     : QStringLiteral("foldersOnBottom");
}

namespace {

// Compares exactly, so a stored "Name" does not match "name" and gives the fallback. A value left
// out of `cases` could be stored but would never load.
template <class E>
E readSetting(const Preferences& preferences, const QString& key, E fallback,
              std::initializer_list<E> cases)
{
    const QVariant stored = preferences.value(key);
    // toString() would also turn a number or a boolean into text, so other types, and an invalid
    // variant, stop here.
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QByteArray)
        return fallback;
    const QString raw = stored.toString();
    for (E value : cases) {
        if (rawValue(value) == raw)
            return value;
    }
    return fallback;
}

} // namespace

// Each key is read on its own, so one unreadable setting falls back without resetting the other
// two.
TreeOrder TreeOrder::load(const Preferences& preferences)
{
    TreeOrder order;
    order.sortBy = readSetting(preferences, sortByKey, TreeSortBy::name,
                               {TreeSortBy::name, TreeSortBy::created});
    order.sortOrder = readSetting(preferences, sortOrderKey, TreeSortOrder::ascending,
                                  {TreeSortOrder::ascending, TreeSortOrder::descending});
    order.folderPosition =
        readSetting(preferences, folderPositionKey, TreeFolderPosition::foldersOnBottom,
                    {TreeFolderPosition::foldersOnTop, TreeFolderPosition::foldersOnBottom});
    return order;
}

void TreeOrder::store(Preferences& preferences, TreeSortBy value)
{
    preferences.setValue(sortByKey, rawValue(value));
}

void TreeOrder::store(Preferences& preferences, TreeSortOrder value)
{
    preferences.setValue(sortOrderKey, rawValue(value));
}

void TreeOrder::store(Preferences& preferences, TreeFolderPosition value)
{
    preferences.setValue(folderPositionKey, rawValue(value));
}

QCollator treeNameCollator()
{
    // The C locale would compare code units ("Zebra" before "apple", accented
    // letters after "z"); take a real language's collation then.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
