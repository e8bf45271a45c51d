// The guide's one window: opening it creates the window when none is open and
// otherwise brings the open one forward. A closed window is gone with its
// state; the next opening starts on the welcome page again.
#pragma once

#include "panels/HelpWindowView.h"

#include <QObject>
#include <QPointer>

class HelpWindowScene : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HelpWindowScene() override;

    void open();
    // The open window, or null.
    HelpWindowView* window() const { return window_; }

private:
    QPointer<HelpWindowView> window_;
};
