// A key combination that works from every window of the program: the main
// window's menu carries its shortcuts, and the other windows (the user
// guide, Settings, the search panel, the fill form, the tray's panel) have
// no menu to carry them, so the key press is taken for the whole
// application here, except from a field that records a key combination.
// Ctrl+, opens Settings and Ctrl+Q quits this way.
#pragma once

#include <QKeyCombination>
#include <QObject>

#include <functional>

class ApplicationShortcut : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; `run` runs on `keys`.
    ApplicationShortcut(QKeyCombination keys, std::function<void()> run, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QKeyCombination keys_;
    std::function<void()> run_;
};
