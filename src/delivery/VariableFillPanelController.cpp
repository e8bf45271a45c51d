/*
 * Runs one fill form at a time, as a copy form for the user or a launch form for an agent. present
 * and fillAndLaunch seed the shared answer model, store what Copy and Cancel shall do as two
 * closures, and then show emits formChanged, on which the panel rebuilds itself from the getters.
 * State must therefore be complete before that signal. Buttons, Escape and the close button run
 * the stored closures, which end in closeWindows. The agent's caller sits in a Waiter that can
 * outlive the form, and finish gives it a single outcome.
 */
#include "delivery/VariableFillPanelController.h"

#include "delivery/FillFormFollow.h"
#include "delivery/FocusReturn.h"
#include "delivery/LaunchApprovals.h"
#include "platform/DesktopApps.h"
#include "platform/Timers.h"
#include "text/LineJoin.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace {

// The chat application's windows on screen, front to back.
QList<QRect> targetWindows(LaunchTarget target, const QList<AppWindow>& windows)
{
    QList<QRect> found;
    const auto app = SnippetLauncher::chatApp(target);
    // A target without a chat application gives an empty list, so placementFor returns its
    // default: no sheet and no chosen screen.
    if (!app)
        return found;
    // The desktop lists windows bottom to top, so walking backwards puts the front one first;
    // placementFor relies on that when it takes the first window that fits.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->hidden && DesktopApps::hasClass(*it, app->windowClasses))
            found.append(it->bounds);
    }
    return found;
}

} // namespace

// launch_ must stay declared before delivery_: the parameter has been moved from by then, so
// delivery_ is built from the member.
VariableFillPanelController::VariableFillPanelController(SnippetCopier::Services copier,
                                                         LaunchServices launch, FocusReturn& focus,
                                                         Timing timing, QObject* parent)
    : QObject(parent), launch_(std::move(launch)),
      delivery_(copier, {[&approvals = launch_.approvals](
                             const Snippet& snippet, const QString& preview,
                             LaunchApproval::Asking asking, LaunchApprovals::Answer answer) {
                             approvals.confirm(snippet, preview, asking, std::move(answer));
                         },
                         launch_.send, launch_.find, launch_.markReviewed, launch_.destination}),
      focus_(focus), timing_(timing)
{
}

VariableFillPanelController::~VariableFillPanelController() = default;

void VariableFillPanelController::present(const Snippet& snippet,
                                          const QList<CustomVariable>& asked)
{
    // A launch form is cancelled in full before the copy form takes over, and its caller hears so.
    // An open copy form is only replaced: form_ stays set, so show does not call focus_.enter a
    // second time.
    if (isFilling_) {
        isFilling_ = false;
        closeWindows();
        finish(std::exchange(waiter_, nullptr).get(),
               FillOutcome::of(FillOutcome::Kind::cancelled));
    }
    seedModel(asked, {});
    launchTarget_.reset();
    seed_.clear();
    onCopyRendered_ = [this] { copyFromPanel(); };
    onCancel_ = [this](bool giveBack) { closeWindows(giveBack); };
    placement_ = {};
    show(snippet);
}

void VariableFillPanelController::fillAndLaunch(const Snippet& snippet, LaunchTarget target,
                                                const QList<CustomVariable>& customVars,
                                                const QHash<QString, QString>& seed,
                                                Outcome outcome)
{
    // The user's own copy form keeps what they typed.
    if (form_) {
        outcome(FillOutcome::of(FillOutcome::Kind::busy));
        return;
    }
    isFilling_ = true;
    seedModel(customVars, seed);
    launchTarget_ = target;
    seed_ = seed;
    // The form's snippet is read when Copy is pressed, so edits followed in the meantime are
    // launched, while target and seed stay as the agent gave them.
    onCopyRendered_ = [this, target, seed] { commit(*form_, target, seed); };
    onCancel_ = [this](bool giveBack) {
        isFilling_ = false;
        closeWindows(giveBack);
        finish(std::exchange(waiter_, nullptr).get(),
               FillOutcome::of(FillOutcome::Kind::cancelled));
    };
    placement_ = placementFor(target, launch_.desktop.windows(), screenAreas());
    waiter_ = std::make_shared<Waiter>();
    waiter_->outcome = std::move(outcome);
    // Held weakly: the timeout belongs to the waiter it answers.
    waiter_->timeout = launch_.timers.delayedCall([weak = std::weak_ptr<Waiter>(waiter_)] {
        // Answers the caller but leaves the form open. After commit the waiter lives on in the
        // delivery callback, so this can also fire while that delivery is still running.
        if (const auto waiter = weak.lock())
            finish(waiter.get(), FillOutcome::of(FillOutcome::Kind::awaitingInput));
    });
    show(snippet);
    // Starts once the form has been shown. With the default 8000, a cancel after 3 seconds answers
    // cancelled and stops the timer; a cancel after 10 seconds finds awaitingInput already given
    // and tells the caller nothing more.
    waiter_->timeout->start(timing_.awaitingInput);
}

void VariableFillPanelController::show(const Snippet& snippet)
{
    // Only the step from no form to a form enters, matching the single leave in closeWindows. It
    // comes before formChanged, which brings up the panel and may activate it.
    if (!form_)
        focus_.enter(isFilling_);
    form_ = snippet;
    formEdited_ = false;
    emit formChanged();
}

void VariableFillPanelController::libraryChanged(const LibraryChange& change)
{
    if (!form_ || !change.reachesSnippet(form_->id))
        return;
    // The function passed here puts a snippet into the form's state: variables synced and, for a
    // launch form, the agent's target set over the snippet's own. Without findSnippet the follow
    // is given no current snippet.
    FillFormFollow::Followed followed = FillFormFollow::follow(
        *form_, findSnippet ? findSnippet(form_->id) : std::nullopt,
        [target = launchTarget_](Snippet snippet) {
            snippet.syncCustomVariables();
            if (target)
                snippet.launchTarget = target;
            return snippet;
        },
        model_.values(), model_.selections(), seed_);
    switch (followed.kind) {
    case FillFormFollow::Followed::Kind::removed:
        // The program closes it, not the user: whatever window the user is
        // in keeps the keyboard.
        onCancel_(false);
        return;
    case FillFormFollow::Followed::Kind::unchanged:
        // No signal here: the view is not rebuilt, yet a later Copy uses the newer snippet.
        form_ = std::move(followed.snippet);
        return;
    case FillFormFollow::Followed::Kind::edited:
        // Answers, snippet and the edited flag are all set before formChanged, because the panel
        // builds its new view from them at once.
        model_.setValues(followed.values);
        model_.setSelections(followed.selections);
        form_ = std::move(followed.snippet);
        formEdited_ = true;
        emit formChanged();
        return;
    }
}

void VariableFillPanelController::seedModel(const QList<CustomVariable>& variables,
                                            const QHash<QString, QString>& seed)
{
    QHash<QString, QString> values;
    // Every asked variable gets an entry, an empty one when the seed lacks it. Seed keys that are
    // not asked are dropped, so commit never counts them as the agent's values.
    for (const CustomVariable& variable : variables)
        values.insert(variable.key, seed.value(variable.key));
    model_.setValues(values);
    model_.setSelections({});
}

void VariableFillPanelController::copyRendered()
{
    if (form_ && onCopyRendered_)
        onCopyRendered_();
}

void VariableFillPanelController::cancel()
{
    if (form_ && onCancel_)
        onCancel_(true);
}

void VariableFillPanelController::formEntered()
{
    // launchTarget_ keeps its value after a form closes, so form_ has to be checked as well.
    if (form_ && launchTarget_)
        focus_.arrived();
}

void VariableFillPanelController::formLeft()
{
    if (form_)
        focus_.forget();
}

void VariableFillPanelController::windowWillClose()
{
    cancel();
}

void VariableFillPanelController::copyFromPanel()
{
    // From outside the main window a snippet is always copied.
    Snippet snippet = *form_;
    // Works on a copy, as the open form's snippet must not lose its target and closeWindows clears
    // form_.
    snippet.launchTarget.reset();
    delivery_.deliver({snippet, model_.selections(), model_.values(), {}, false, {}},
                      [](const SnippetDelivery::Outcome&) {});
    closeWindows();
}

void VariableFillPanelController::commit(Snippet snippet, LaunchTarget target,
                                         const QHash<QString, QString>& seed)
{
    snippet.launchTarget = target;
    const QHash<QString, QString>& values = model_.values();
    QSet<QString> agentValues;
    // seed belongs to the closure in onCopyRendered_, which closeWindows destroys, so it is read
    // only before that call. An answer still "Paris" as seeded counts as the agent's; changed to
    // "Rome" it counts as the user's.
    for (auto it = seed.constBegin(); it != seed.constEnd(); ++it) {
        // A one-line field shows, and so answers, the agent's lines joined.
        const auto answer = values.constFind(it.key());
        if (answer != values.constEnd() &&
            (*answer == it.value() || *answer == LineJoin::oneLine(it.value())))
            agentValues.insert(it.key());
    }
    SnippetDelivery::Request request{snippet, model_.selections(), values, agentValues, true, {}};
    // The flag and the waiter are released before the form closes, so the next launch can take the
    // form while this caller still waits for its delivery.
    isFilling_ = false;
    std::shared_ptr<Waiter> waiter = std::exchange(waiter_, nullptr);
    // The launch puts the target in front.
    closeWindows(false);
    delivery_.deliver(std::move(request), [self = QPointer<VariableFillPanelController>(this),
                                           waiter](const SnippetDelivery::Outcome& outcome) {
        if (!self)
            return;
        const FillOutcome answer = FillOutcome::of(outcome);
        // The agent has had its answer: the user hears of the failure. The
        // launcher has shown a refusal already.
        if (answer.kind == FillOutcome::Kind::failed && !waiter->outcome &&
            outcome.error().launchError &&
            outcome.error().launchError->kind() != SnippetLauncher::LaunchError::refused)
            self->launch_.presentError(*outcome.error().launchError);
        // Must follow the check above, since finish empties waiter->outcome. It does nothing when
        // the timeout has already answered.
        finish(waiter.get(), answer);
    });
}

// The raw pointer is good for this call only; callers hold the waiter by a shared_ptr meanwhile.
// The outcome is taken out before it is called, so a call back into here finds nothing left to
// answer.
void VariableFillPanelController::finish(Waiter* waiter, const FillOutcome& outcome)
{
    if (!waiter || !waiter->outcome)
        return;
    waiter->timeout->stop();
    const Outcome answer = std::exchange(waiter->outcome, nullptr);
    answer(outcome);
}

void VariableFillPanelController::closeWindows(bool giveBack)
{
    if (!form_)
        return;
    // form_ goes first, so listeners to formChanged see no form and hide. Focus is handed back
    // only after that signal. Without an open form the early return keeps leave paired with enter.
    form_.reset();
    onCopyRendered_ = nullptr;
    onCancel_ = nullptr;
    emit formChanged();
    focus_.leave(giveBack);
}

// On an area of 1920 by 1040 at the origin, a 420 by 300 panel goes to x 750 and y 266 (520 - 150
// - 104). One 1100 high goes to y -60, its top cut off; one too wide keeps its left edge visible
// instead.
QPoint VariableFillPanelController::placePanel(const QRect& visible, const QSize& size)
{
    const int midX = visible.left() + visible.width() / 2;
    const int midY = visible.top() + visible.height() / 2;
    const int x = std::max(visible.left(), std::min(visible.left() + visible.width() - size.width(),
                                                    midX - size.width() / 2));
    const int raised = midY - size.height() / 2 - visible.height() / 10;
    const int y =
        std::min(visible.top() + visible.height() - size.height(), std::max(visible.top(), raised));
    return {x, y};
}

VariableFillPanelController::Placement
VariableFillPanelController::placementFor(LaunchTarget target, const QList<AppWindow>& windows,
                                          const QList<QRect>& screens)
{
    Placement placement;
    const QList<QRect> found = targetWindows(target, windows);
    for (const QRect& window : found) {
        // Two pixels of tolerance on each side: a window of 1916 by 1076 at (2, 2) still covers a
        // 1920 by 1080 screen at the origin.
        const QRect grown = window.adjusted(-2, -2, 2, 2);
        if (std::any_of(screens.begin(), screens.end(),
                        [&](const QRect& screen) { return grown.contains(screen); }))
            placement.asSheet = true;
    }
    for (const QRect& window : found) {
        // Small windows say nothing about the screen to use. The frontmost larger window whose
        // centre lies on a screen decides; one centred on no screen passes the choice to the next.
        if (window.width() <= 200 || window.height() <= 200)
            continue;
        const auto screen = std::find_if(screens.begin(), screens.end(), [&](const QRect& area) {
            return area.contains(window.center());
        });
        if (screen != screens.end()) {
            placement.screen = int(screen - screens.begin());
            break;
        }
    }
    return placement;
}

QList<QRect> VariableFillPanelController::screenAreas()
{
    // Qt keeps a screen's origin in device pixels and scales only its size.
    QList<QRect> areas;
    // A screen at (1920, 0) of 1280 by 720 with ratio 1.5 becomes 1920 by 1080 at the same origin,
    // comparable with the desktop's window bounds.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        areas.append(QRect(geometry.topLeft(), geometry.size() * screen->devicePixelRatio()));
    }
    return areas;
}
