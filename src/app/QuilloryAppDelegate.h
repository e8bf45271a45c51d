// The steps around launch and quit: the one-time move of data and settings
// from the earlier product names before any window loads the library, the
// pen-drag filter, starting the agent server when it is switched on, and
// stopping it at quit.
#pragma once

#include <QObject>

class TabletDragEventFilter;

class QuilloryAppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void prepareLaunch();
    void completeLaunch();
    void aboutToQuit();

private:
    TabletDragEventFilter* tabletDragMonitor_ = nullptr;
};
