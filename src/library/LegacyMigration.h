// Taking over, once per user account, the data folder and settings left by
// the product's earlier names ("Tessary", then "Dorvel"). Nothing earlier is
// deleted: a folder is moved only when the current one does not exist yet
// and the start would take it as it is, otherwise its library and backups
// are copied into a new private current folder, which takes the current name
// only once the copy is whole; earlier settings keys stay.
#pragma once

#include <QString>

class Preferences;

// Runs the two steps below unless the run flag
// "quillory.migrationFromLegacyNames.v1" is set, then sets it. Once it is
// set, the data folder's step runs again whenever the current folder is
// missing, so that an earlier folder put back is still taken over.
// Both answer, for the user, why an earlier library was not brought over,
// when the current folder is left without one; empty otherwise.
QString migrateFromLegacyNamesIfNeeded(Preferences& preferences);
QString migrateLegacyDataFolder();
void migrateLegacyDefaults(Preferences& preferences);
