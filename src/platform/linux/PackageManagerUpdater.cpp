/*
 * Answers each check with a fixed title and text, without looking anything up.
 */
#include "platform/linux/PackageManagerUpdater.h"

UpdateCheck PackageManagerUpdater::checkForUpdates()
{
    return {QStringLiteral("Check for Updates"),
            QStringLiteral("Quillory is updated by your system's package manager. Install its "
                           "updates from there.")};
}
