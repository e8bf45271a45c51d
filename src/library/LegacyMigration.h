// Taking over, once per user account, the data folder and settings left by
// the product's earlier names ("Tessary", then "Dorvel"). Nothing earlier is
// deleted: folders are moved only when the current one does not exist yet,
// otherwise copied from, and earlier settings keys stay.
#pragma once

class Preferences;

// Runs the two steps below unless the run flag
// "quillory.migrationFromLegacyNames.v1" is set, then sets it.
void migrateFromLegacyNamesIfNeeded(Preferences& preferences);
void migrateLegacyDataFolder();
void migrateLegacyDefaults(Preferences& preferences);
