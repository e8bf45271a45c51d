/*
 * Runs the whole claim in the constructor: a data folder that can't be opened ends it early, with
 * outcome_ still at refused and instance_ null, and otherwise the instance's answer decides the
 * outcome.
 */
#include "app/LibraryClaim.h"

#include "library/LegacyMigration.h"
#include "platform/Paths.h"

LibraryClaim::LibraryClaim(Preferences& preferences, Result<PrivateFolder, QString> runtimeFolder,
                           const QStringList& arguments, SingleInstance::Limits limits)
{
    // A failed move is only recorded; the start still goes on to open the data folder.
    migrationProblem_ = migrateFromLegacyNamesIfNeeded(preferences);
    auto folder = DataFolder::open(Paths::genericDataDirectory());
    if (!folder) {
        problem_ = folder.error();
        return;
    }
    dataFolder_ = std::move(*folder);
    instance_ =
        std::make_unique<SingleInstance>(dataFolder_->folder(), std::move(runtimeFolder), limits);
    switch (instance_->claimOrForward(arguments)) {
    case SingleInstance::Claim::running:
        outcome_ = Outcome::running;
        break;
    case SingleInstance::Claim::forwarded:
        outcome_ = Outcome::forwarded;
        break;
    case SingleInstance::Claim::refused:
        outcome_ = Outcome::refused;
        break;
    }
    problem_ = instance_->problem();
}
