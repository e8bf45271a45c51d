/*
 * Creates the guide window on demand and holds it in a QPointer, which turns null once closing has
 * deleted the window.
 */
#include "panels/HelpWindowScene.h"

#include "panels/HelpWindowView.h"
#include "panels/WindowPlacement.h"

HelpWindowScene::~HelpWindowScene()
{
    // The window has no parent to delete it; after a close this deletes null, which does nothing.
    delete window_;
}

void HelpWindowScene::open()
{
    if (!window_) {
        window_ = new HelpWindowView;
        window_->setAttribute(Qt::WA_DeleteOnClose);
        WindowPlacement::placeOnScreen(*window_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}
