// Quillory on Linux has no self-updater: it is updated by the system's
// package manager, and checking only says so.
#pragma once

#include "platform/Updater.h"

class PackageManagerUpdater final : public Updater {
public:
    UpdateCheck checkForUpdates() override;
};
