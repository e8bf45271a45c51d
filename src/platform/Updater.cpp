/*
 * Answers an update check with a message box alone; nothing is looked up.
 */
#include "platform/Updater.h"

#include <QMessageBox>

Updater& Updater::shared()
{
    // Built on the first call, then shared.
    static Updater updater;
    return updater;
}

void Updater::checkForUpdates(QWidget* parent)
{
    QMessageBox::information(parent, QStringLiteral("Check for Updates"),
                             QStringLiteral("Quillory is updated by your system's package "
                                            "manager. Install its updates from there."));
}
