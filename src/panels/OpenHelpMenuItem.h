// The Help menu's "Quillory Help" item, also on F1: it asks for the guide's
// window, which the application opens or brings forward.
#pragma once

#include <QAction>

#include <functional>

class OpenHelpMenuItem : public QAction {
    Q_OBJECT
public:
    OpenHelpMenuItem(std::function<void()> openWindow, QObject* parent);
};
