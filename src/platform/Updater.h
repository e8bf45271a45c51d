// "Check for Updates…": the seam says what a check found and the caller shows
// it. The running program's (PackageManagerUpdater) says that updates come
// from the system's package manager.
#pragma once

#include <QString>

struct UpdateCheck {
    QString title;
    QString message;
    bool operator==(const UpdateCheck&) const = default;
};

class Updater {
public:
    virtual ~Updater() = default;
    virtual UpdateCheck checkForUpdates() = 0;
};
