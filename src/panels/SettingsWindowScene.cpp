/*
 * Holds the Settings window through a QPointer, which empties when the window is deleted on
 * closing, and passes the window's requests on as signals of its own.
 */
#include "panels/SettingsWindowScene.h"

#include "panels/WindowPlacement.h"

SettingsWindowScene::SettingsWindowScene(SettingsView::Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

SettingsWindowScene::~SettingsWindowScene()
{
    // The window was given no parent that would delete it; after a close this deletes null, which
    // does nothing.
    delete window_;
}

void SettingsWindowScene::open()
{
    if (!window_) {
        window_ = new SettingsView(services_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &SettingsView::backUpRequested, this,
                &SettingsWindowScene::backUpRequested);
        connect(window_, &SettingsView::restoreRequested, this,
                &SettingsWindowScene::restoreRequested);
        connect(window_, &SettingsView::openFolderRequested, this,
                &SettingsWindowScene::openFolderRequested);
        WindowPlacement::placeOnScreen(*window_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}
