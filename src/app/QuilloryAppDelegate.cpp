#include "app/QuilloryAppDelegate.h"

#include "agent/MCPServerController.h"
#include "app/TabletDragFilter.h"
#include "library/LegacyMigration.h"
#include "platform/Preferences.h"

#include <QApplication>

void QuilloryAppDelegate::prepareLaunch()
{
    migrateFromLegacyNamesIfNeeded(Preferences::shared());
}

void QuilloryAppDelegate::completeLaunch()
{
    if (!tabletDragMonitor_) {
        tabletDragMonitor_ = new TabletDragEventFilter(this);
        qApp->installEventFilter(tabletDragMonitor_);
    }
    MCPServerController& server = MCPServerController::shared();
    if (server.isEnabled())
        server.start();
}

void QuilloryAppDelegate::aboutToQuit()
{
    MCPServerController::shared().stop();
}
