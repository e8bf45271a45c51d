// The fill form "Fill in variables" for snippets used from outside the main
// window: shown in a small floating window (VariableFillPanel) in front of
// whatever application the user is in. One form at a time. It serves two
// callers: a copy form's Copy renders the answers and copies; a launch form,
// opened for an agent, renders, asks for approval and launches into the
// target, answering the agent once: with how it ended, or after 8 seconds
// with the form still open. A launch form while a form is open, the user's
// copy form included, is refused as busy, and the open form stays as it is;
// a copy form replaces a launch form.
#pragma once

#include "delivery/FillOutcome.h"
#include "delivery/SnippetCopier.h"
#include "delivery/SnippetDelivery.h"
#include "delivery/SnippetLauncher.h"
#include "delivery/VariableFillAnswers.h"
#include "library/LaunchTarget.h"
#include "library/LibraryChange.h"
#include "library/Snippet.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class DelayedCall;
class DesktopApps;
class FocusReturn;
class LaunchApprovals;
class Timers;
struct AppWindow;

class VariableFillPanelController : public QObject {
    Q_OBJECT
public:
    // How a launch form ended, as its caller hears it; at most once per form.
    using FillOutcome = ::FillOutcome;
    using Outcome = std::function<void(FillOutcome)>;

    // The launcher: the outcome comes on the main thread.
    using Send = SnippetDelivery::Send;

    // What a launch form uses beyond what a copy uses.
    struct LaunchServices {
        LaunchApprovals& approvals;
        DesktopApps& desktop;
        Timers& timers;
        // A failure nobody waits for any more is shown with presentError.
        Send send;
        std::function<void(const SnippetLauncher::LaunchError& error)> presentError;
        // Clears the snippet's review mark in the main window's library.
        std::function<void(const QUuid& snippetID)> markReviewed;
        // The snippet as the main window's library holds it now: the mark is
        // cleared only while that is still the text the approval showed.
        std::function<std::optional<Snippet>(const QUuid& snippetID)> find;
        // What the approval says about where the text goes.
        SnippetDelivery::Destination destination;
    };

    struct Timing {
        // How long an agent waits for a launch form before it hears awaitingInput.
        int awaitingInput = 8000;
    };

    // Where the form goes: on the target application's screen (an index into
    // the screens; none: the screen under the pointer), or as a sheet on the
    // program's own main window when the target fills a whole screen.
    struct Placement {
        std::optional<int> screen;
        bool asSheet = false;
        bool operator==(const Placement&) const = default;
    };

    VariableFillPanelController(SnippetCopier::Services copier, LaunchServices launch,
                                FocusReturn& focus, Timing timing, QObject* parent = nullptr);
    ~VariableFillPanelController() override;

    // The copy form for `snippet` (its variables brought up to date), asking
    // `asked` with empty answers. Returns at once.
    void present(const Snippet& snippet, const QList<CustomVariable>& asked);

    // The launch form for an agent: `snippet` has `target` as its launch
    // target; `customVars` are asked, starting from `seed`. `outcome` hears
    // once how it ended, at once when a form is open (busy).
    void fillAndLaunch(const Snippet& snippet, LaunchTarget target,
                       const QList<CustomVariable>& customVars, const QHash<QString, QString>& seed,
                       Outcome outcome);

    // The snippet as the library holds it now; none when it is gone.
    std::function<std::optional<Snippet>(const QUuid& snippetID)> findSnippet;
    // The library changed: the open form follows its snippet's new version,
    // keeping the answers it can, and is cancelled when the snippet is gone.
    void libraryChanged(const LibraryChange& change);

    // The snippet of the form on screen; absent when none is.
    const std::optional<Snippet>& formSnippet() const { return form_; }
    // The form on screen took an edit of its snippet made while it was open.
    bool formEdited() const { return formEdited_; }
    // Where the form on screen goes.
    const Placement& placement() const { return placement_; }
    // From a launch form's start until it is committed, cancelled or closed.
    bool isFilling() const { return isFilling_; }
    // The answers the form reads and writes.
    VariableFillAnswers& model() { return model_; }

    // The form's Copy, and its Cancel or Escape.
    void copyRendered();
    void cancel();
    // The user went to the open form. A launch form comes up on its own, so
    // the window they came from is the one they left now, not the one they
    // were in as it came.
    void formEntered();
    // The user went from the open form to another window: closing the form
    // later no longer takes them back to the window they opened it from.
    void formLeft();
    // The window's close button.
    void windowWillClose();

    // Where a panel of `size` goes on a screen whose available area is
    // `visible`: centred across, a tenth of the height above the middle,
    // inside the area, its bottom edge on the area's when it is too tall.
    static QPoint placePanel(const QRect& visible, const QSize& size);

    // Where a launch form for `target` goes, from the desktop's windows
    // (bottom to top) and the screens' areas, all in root-window pixels:
    // only the chat applications are looked for, found by window class as
    // the launcher finds them.
    static Placement placementFor(LaunchTarget target, const QList<AppWindow>& windows,
                                  const QList<QRect>& screens);
    // The areas of the program's screens in root-window pixels, in
    // QGuiApplication::screens() order.
    static QList<QRect> screenAreas();

signals:
    // The form opened, was replaced or closed.
    void formChanged();

private:
    // The copy form's Copy: the answers applied, the text rendered and copied.
    void copyFromPanel();
    // A caller of fillAndLaunch still owed its outcome, with its own 8 seconds.
    struct Waiter {
        Outcome outcome;
        std::unique_ptr<DelayedCall> timeout;
    };

    // The launch form's Copy: rendered, approved, marked reviewed, launched.
    // Takes its own copies: closing the form drops the button's. From here
    // on the form's caller waits apart from the form, which the next launch
    // may take. Answers still as `seed` gave them are the agent's.
    void commit(Snippet snippet, LaunchTarget target, const QHash<QString, QString>& seed);
    void seedModel(const QList<CustomVariable>& variables, const QHash<QString, QString>& seed);
    void show(const Snippet& snippet);
    // Without `giveBack` the keyboard stays where the next step puts it.
    void closeWindows(bool giveBack = true);
    // Hands the caller its outcome; nothing once it has one.
    static void finish(Waiter* waiter, const FillOutcome& outcome);

    LaunchServices launch_;
    SnippetDelivery delivery_;
    FocusReturn& focus_;
    Timing timing_;
    VariableFillAnswers model_;
    std::optional<Snippet> form_;
    bool formEdited_ = false;
    // The open launch form's target and the agent's values.
    std::optional<LaunchTarget> launchTarget_;
    QHash<QString, QString> seed_;
    Placement placement_;
    bool isFilling_ = false;
    // The caller of the open launch form.
    std::shared_ptr<Waiter> waiter_;
    // What the open form's buttons do.
    std::function<void()> onCopyRendered_;
    // Cancels; `giveBack` as closeWindows takes it.
    std::function<void(bool giveBack)> onCancel_;
};
