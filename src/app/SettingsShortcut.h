// Ctrl+, opens Settings from every window of the program: the main window's
// menu has the shortcut, and the other windows (the user guide, Settings,
// the search panel, the fill form, the tray's panel) have no menu to carry
// it, so the key press is taken for the whole application here, except from
// a field that records a key combination.
#pragma once

#include <QObject>

#include <functional>

class SettingsShortcut : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; `open` opens Settings.
    explicit SettingsShortcut(std::function<void()> open, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> open_;
};
