// "Check for Updates…". The running program's (PackageManagerUpdater) says
// that updates come from the system's package manager.
#pragma once

class QWidget;

class Updater {
public:
    virtual ~Updater() = default;
    virtual void checkForUpdates(QWidget* parent) = 0;
};
