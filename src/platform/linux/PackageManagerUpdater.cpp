#include "platform/linux/PackageManagerUpdater.h"

#include <QMessageBox>

void PackageManagerUpdater::checkForUpdates(QWidget* parent)
{
    QMessageBox::information(parent, QStringLiteral("Check for Updates"),
                             QStringLiteral("Quillory is updated by your system's package "
                                            "manager. Install its updates from there."));
}
