// The Settings window's one instance: opening it makes the window when none
// is open and otherwise brings the open one forward. A closed window is gone
// with its state; the next one starts on General again.
#pragma once

#include "panels/SettingsView.h"

#include <QObject>
#include <QPointer>

class SettingsWindowScene : public QObject {
    Q_OBJECT
public:
    explicit SettingsWindowScene(SettingsView::Services services, QObject* parent = nullptr);
    ~SettingsWindowScene() override;

    void open();
    // The open window, or null.
    SettingsView* window() const { return window_; }

signals:
    void backUpRequested();
    void restoreRequested();
    void openFolderRequested(const QString& folder);

private:
    SettingsView::Services services_;
    QPointer<SettingsView> window_;
};
