// Software updates. Quillory on Linux is updated by the system's package
// manager, so checking only tells the user where updates come from.
#pragma once

class QWidget;

class Updater {
public:
    // The one updater, made on first use.
    static Updater& shared();
    void checkForUpdates(QWidget* parent);

private:
    Updater() = default;
};
