// Shows, places and hides the search panel, and reads its keys. The panel
// opens on the screen under the pointer, centred across, its top edge 18 %
// of the screen's available height below its top, and grows downwards as
// rows come and go. Up and Down move the highlight, Return or keypad Enter
// copies the highlighted snippet, Escape hides. A click into another window
// hides it too, except in the first 0.3 s after it was shown, when losing
// the keyboard (a closing menu, say) makes it take the keyboard back.
#pragma once

#include "panels/SearchPanel.h"
#include "panels/SearchPanelContentView.h"
#include "panels/SearchPanelModel.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class DelayedCall;
class DesktopApps;
class FocusReturn;
struct Snippet;

class SearchPanelController : public QObject {
    Q_OBJECT
public:
    // Delays in milliseconds.
    struct Timing {
        SearchPanelModel::Timing model;
        int presenting = 300;
    };

    struct Services {
        LibrarySnapshotStore& snapshots;
        const RecentSnippetsStore& recents;
        Timers& timers;
        FocusReturn& focus;
        DesktopApps& desktop;
        // The copy of a chosen snippet, with the fill form when it asks for values.
        std::function<void(const Snippet&)> copy;
        // Whether windows can be see-through here (a compositing manager runs).
        bool translucentWindows = true;
    };

    SearchPanelController(Services services, Timing timing, QObject* parent = nullptr);
    ~SearchPanelController() override;

    SearchPanelModel& model() { return model_; }
    // The panel, made on the first show.
    SearchPanel* panel() const { return panel_; }
    SearchPanelContentView* contentView() const { return content_; }
    bool isPresenting() const { return isPresenting_; }
    bool isShown() const;

    // A fresh, empty search in the panel, which takes the keyboard.
    void show();
    // Hides the panel and gives the keyboard back to the window it came from.
    void hide();
    // The global shortcut: hides the panel when it is shown, else shows it.
    void toggle();

    // Where the panel goes on a screen whose available area is `visible`:
    // the top-left corner of its card.
    static QPoint cardOrigin(const QRect& visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Focus { giveBack, keep };
    void hidePanel(Focus focus);
    void ensurePanel();
    void installKeyMonitor();
    void removeKeyMonitor();
    // True when the key was the panel's.
    bool handleKeyDown(int key);
    void commit(const FlatSnippet& flat);
    void panelLostFocus();

    Services services_;
    Timing timing_;
    SearchPanelModel model_;
    QPointer<SearchPanel> panel_;
    QPointer<SearchPanelContentView> content_;
    std::unique_ptr<DelayedCall> presentingEnds_;
    bool isPresenting_ = false;
    bool keyMonitor_ = false;
};
