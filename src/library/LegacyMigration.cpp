// The one-time migration from the earlier product names.
#include "library/LegacyMigration.h"

#include "library/LibraryLog.h"
#include "library/PrivateFiles.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QStringList>

namespace {

const QString runFlag = QStringLiteral("quillory.migrationFromLegacyNames.v1");
const QString currentCounterPrefix =
    QStringLiteral("Quillory.systemVariable.snippetNumberSequence.");

} // namespace

void migrateFromLegacyNamesIfNeeded(Preferences& preferences)
{
    if (preferences.boolean(runFlag))
        return;
    migrateLegacyDataFolder();
    migrateLegacyDefaults(preferences);
    preferences.setValue(runFlag, true);
}

void migrateLegacyDataFolder()
{
    const QString base = Paths::genericDataDirectory();
    const QString current = base + QStringLiteral("/Quillory");
    const bool currentExisted = PrivateFiles::itemExists(current);

    QStringList earlier;
    for (const char* name : {"Tessary", "Dorvel"}) {
        const QString path = base + QLatin1Char('/') + QLatin1String(name);
        if (PrivateFiles::itemExists(path))
            earlier << path;
    }
    if (earlier.isEmpty()) {
        PrivateFiles::createDirectory(current);
        return;
    }
    if (currentExisted) {
        PrivateFiles::createDirectory(current);
    } else if (QDir().rename(earlier.first(), current)) {
        qCInfo(libraryIoLog) << "Moved" << earlier.first() << "to" << current;
    } else {
        // The program opens only the current folder: the library and the
        // backups are copied into it below instead.
        qCWarning(libraryIoLog) << "Could not move" << earlier.first() << "to" << current;
        PrivateFiles::createDirectory(current);
    }

    for (const QString& legacy : earlier) {
        if (legacy == current)
            continue;
        const QString currentData = current + QStringLiteral("/data.json");
        const QString legacyData = legacy + QStringLiteral("/data.json");
        if (!PrivateFiles::itemExists(currentData) && PrivateFiles::itemExists(legacyData))
            PrivateFiles::copyFile(legacyData, currentData);

        const QString legacyBackups = legacy + QStringLiteral("/Backups");
        if (!PrivateFiles::itemExists(legacyBackups))
            continue;
        const QString currentBackups = current + QStringLiteral("/Backups");
        PrivateFiles::createDirectory(currentBackups);
        const QDir listing(legacyBackups);
        if (!listing.isReadable())
            continue;
        for (const QString& name : listing.entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::Unsorted)) {
            const QString target = currentBackups + QLatin1Char('/') + name;
            if (!PrivateFiles::itemExists(target))
                PrivateFiles::copyFile(legacyBackups + QLatin1Char('/') + name, target);
        }
    }
}

void migrateLegacyDefaults(Preferences& preferences)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"dorvel.lastSelectedListID", "quillory.lastSelectedListID"},
        {"dorvel.recentSnippetIDs", "quillory.recentSnippetIDs"},
        {"tessary.lastSelectedListID", "quillory.lastSelectedListID"},
        {"tessary.recentSnippetIDs", "quillory.recentSnippetIDs"},
    };
    for (const auto& [from, to] : pairs) {
        const QString earlierKey = QLatin1String(from);
        const QString currentKey = QLatin1String(to);
        if (!preferences.contains(currentKey) && preferences.contains(earlierKey))
            preferences.setValue(currentKey, preferences.value(earlierKey));
    }

    const QStringList earlierPrefixes{
        QStringLiteral("Dorvel.systemVariable.snippetNumberSequence."),
        QStringLiteral("Tessary.systemVariable.snippetNumberSequence.")};
    for (const QString& key : preferences.allKeys()) {
        for (const QString& prefix : earlierPrefixes) {
            if (!key.startsWith(prefix))
                continue;
            const QString currentKey = currentCounterPrefix + key.mid(prefix.size());
            if (!preferences.contains(currentKey))
                preferences.setValue(currentKey, preferences.value(key));
        }
    }
}
