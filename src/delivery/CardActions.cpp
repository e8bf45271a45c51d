/*
 * Turns what the user does on a card into a copy, a launch, or the start or stop of an app. A
 * press on a plain card goes to the delivery, by way of the fill form when there is something to
 * ask; its outcome sets the badge. An app start is rendered first, then walks an AppStartFlow
 * through questions to the port monitor, asks for approval and runs in a terminal. The sets of
 * starting and launching cards, along with the badge, hold off a second go at the same card. The
 * answers belong to the one open form, so they are read before it closes.
 */
#include "delivery/CardActions.h"

#include "delivery/AppPortMonitor.h"
#include "delivery/AppRunCommands.h"
#include "delivery/AppStartFlow.h"
#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "delivery/CopySoundOption.h"
#include "delivery/FillFormFollow.h"
#include "library/PortDetection.h"
#include "template/ApplySelections.h"
#include "template/StaticBlock.h"

#include <QPointer>

// The delivery reaches the dialogs and the launcher through references taken here, so both must
// outlive this object.
CardActions::CardActions(Services services, Timing timing, QObject* parent)
    : QObject(parent), services_(services), timing_(timing), revert_(timing.revert),
      delivery_({services.clipboard, services.sound, services.preferences, services.clock,
                 services.recents, services.plainTexts},
                {[&dialogs = services.dialogs](const Snippet& snippet, const QString& preview,
                                               LaunchApproval::Asking asking,
                                               CardDialogs::Answer answer) {
                     dialogs.confirmLaunch(snippet, preview, asking, std::move(answer));
                 },
                 // The window's launcher shows its own failures.
                 [&launcher = services.launcher](const QString& text, LaunchTarget target,
                                                 SnippetLauncher::Completion completion) {
                     launcher.send(text, target, std::move(completion));
                 },
                 [this](const QUuid& id) {
                     // Looks at findSnippet when called, not now, so it may be set after
                     // construction; until then no card is found.
                     return findSnippet ? findSnippet(id) : std::optional<Snippet>();
                 },
                 [this](const QUuid& id) {
                     if (onMarkReviewed)
                         onMarkReviewed(id);
                 },
                 [&launcher = services.launcher](const QString& text, LaunchTarget target) {
                     return launcher.destinationSentence(text, target);
                 }})
{
    // The end of the badge also frees an app card for its next start, since isStarting() reads the
    // same ID.
    copyFeedbackEnd_ = services.timers.delayedCall([this] { setCopiedCardID(std::nullopt); });
    suppressEnd_ = services.timers.delayedCall([this] {
        suppressedCardID_.reset();
        emit suppressedCardIDChanged();
    });
}

CardActions::~CardActions() = default;

// The placeholder becomes a quoted shell variable instead of a number: "serve --port {{port}}"
// turns into "serve --port "$QY_PORT"". The text is thus the same whichever port the start flow
// settles on.
const QHash<QString, QString>& CardActions::portPlaceholderValues()
{
    static const QHash<QString, QString> values{
        {QStringLiteral("port"), QStringLiteral("\"$QY_PORT\"")}};
    return values;
}

// An app card opens its page when its port is among the running ones and is started otherwise. Any
// other card is delivered, after its form if it needs one.
void CardActions::handleCardPress(const QUuid& snippetID)
{
    const std::optional<Snippet> found = findSnippet ? findSnippet(snippetID) : std::nullopt;
    if (!found)
        return;
    const Snippet& snippet = *found;
    if (AppRunCommands::isAppCard(snippet)) {
        const std::optional<int> port = services_.ports.port(snippet);
        // Goes by what the monitor already knows, without a new probe. Should that lag behind an
        // app started earlier, the start flow still asks the recorded port before it starts a
        // second copy.
        if (port && services_.ports.running().contains(*port)) {
            if (const auto again = services_.ports.port(snippet))
                services_.ports.openInBrowser(*again);
            return;
        }
        startAppOf(snippet);
        return;
    }
    // Only cards with a launch target get into this set, and they stay until their outcome is
    // told. A plain copy can be pressed again at once.
    if (launchingCards_.contains(snippet.id))
        return;
    if (openFillSheetIfNeeded(snippet, false))
        return;
    // No form was shown, so there are no filled variables to pass on, and a revert begins only if
    // the rendering left tokens.
    deliver({snippet,
             {},
             std::nullopt,
             {},
             false,
             [this, id = snippet.id](const ExpandedText& rendered) {
                 if (!rendered.tokens.isEmpty())
                     revert_.beginRevert(id, {}, rendered.tokens);
             }});
}

// Unlike a card press, this doesn't look at the running ports first; a copy that is already up is
// noticed by the start flow, through the port recorded for the card.
void CardActions::startApp(const QUuid& snippetID)
{
    if (const std::optional<Snippet> found = findSnippet ? findSnippet(snippetID) : std::nullopt)
        startAppOf(*found);
}

void CardActions::startAppOf(const Snippet& snippet)
{
    if (isStarting(snippet.id))
        return;
    // Asked before the form, so that nobody fills in answers for a card that can't start.
    if (!snippet.isRunnableApp()) {
        services_.dialogs.showAppNotSetUp();
        return;
    }
    // With the form open the start goes on from commitFillSheet(), which calls startRendered()
    // itself.
    if (openFillSheetIfNeeded(snippet, true))
        return;
    startRendered(snippet, {}, {});
}

void CardActions::startRendered(const Snippet& snippet, const QHash<QString, QString>& answers,
                                const ChoiceAnswers& selections)
{
    // Answers and system values stay out of the command text: it only names
    // them, and the terminal window's environment carries them.
    AppRunCommands::ShellValues values = AppRunCommands::answersAsEnvironment(answers);
    // The choices are applied first, so that system values are looked for in the text as the
    // user's selections leave it.
    const QString answered = AppRunCommands::systemValuesAsEnvironment(
        VariableOptionScanner::applySelections(snippet.content.toString(), selections),
        expansionContext(snippet.id), values);
    // Comes after the answers, as insert() replaces an entry of the same key: the shell variable
    // wins over any answer for "port".
    if (AppRunCommands::isAppCard(snippet) && snippet.usesPortPlaceholder())
        values.answers.insert(portPlaceholderValues());
    const QString text = StaticBlock::resolvedCopyText(answered, expansionContext(snippet.id),
                                                       values.answers, services_.plainTexts)
                             .text;
    runAppStart(snippet, text, values.environment);
}

void CardActions::runAppStart(const Snippet& snippet, const QString& commandText,
                              const QMap<QString, QString>& environment)
{
    // Checked again because a start from the form doesn't pass through startAppOf(), and the card
    // may have been started while the form was open.
    if (isStarting(snippet.id))
        return;
    // From here each way out has to reach startEnded(): the page opened instead, no command, a
    // refusal, or the launcher's word. A path that misses it leaves the card unable to start
    // again.
    startingApps_.insert(snippet.id);
    const auto started = services_.ports.startedOn().constFind(snippet.id);
    const std::optional<int> startedOn = started == services_.ports.startedOn().constEnd()
                                             ? std::nullopt
                                             : std::optional<int>(*started);
    // The flow is shared because each pending question's callback holds on to it until the answer
    // comes. Without a recorded port it skips its first question.
    advanceAppStart({snippet, commandText, environment},
                    std::make_shared<AppStartFlow>(snippet, startedOn));
}

// Asks one question per call; the callback hands the answer to the flow and calls this again,
// until the flow opens a page or starts. Say the recorded and preferred port are both 3000, the
// command takes {{port}}, and 3000 stops listening but is taken by the time its holder is asked:
// the flow seeks a free port, is told 3001, and starts there with recordAlternative.
void CardActions::advanceAppStart(const AppStart& start, std::shared_ptr<AppStartFlow> flow)
{
    AppPortMonitor& ports = services_.ports;
    const QPointer<CardActions> self(this);
    const QUuid id = start.snippet.id;
    switch (flow->state()) {
    case AppStartFlow::State::checkingStartedPort:
        // The answer may come after this object is gone, hence the guarded pointer. The callback
        // owns copies of the start and the flow, so updating the flow is fine either way.
        ports.isListening(flow->port(), [self, start, flow](bool listening) {
            flow->startedPortAnswered(listening);
            if (self)
                self->advanceAppStart(start, flow);
        });
        return;
    case AppStartFlow::State::checkingPreferredPort:
        ports.holder(flow->port(), [self, start, flow](PortProbe::Holder holder) {
            flow->preferredPortAnswered(holder);
            if (self)
                self->advanceAppStart(start, flow);
        });
        return;
    case AppStartFlow::State::findingFreePort:
        // Without takenAppPorts no port is ruled out beforehand. If no free port is found the app
        // is started all the same, with no alternative port and nothing to follow.
        ports.nextFreePort(flow->port(), takenAppPorts ? takenAppPorts(id) : QSet<int>(),
                           [self, start, flow](std::optional<int> port) {
                               flow->freePortFound(port);
                               if (self)
                                   self->advanceAppStart(start, flow);
                           });
        return;
    case AppStartFlow::State::openingRunning:
        // Started here before and still up: show it instead of a second copy.
        startEnded(id);
        if (const auto port = ports.port(start.snippet))
            ports.openInBrowser(*port);
        return;
    case AppStartFlow::State::starting:
        break;
    }
    // Stays empty when nothing follows the start; startAppCommand() tests for that before calling
    // it.
    std::function<void()> afterStart;
    switch (flow->afterStart()) {
    case AppStartFlow::AfterStart::nothing:
        break;
    case AppStartFlow::AfterStart::recordAlternative:
        // The flow picks recordAlternative only when a port was found, so there is one to read. It
        // is recorded once it listens, not when the start is approved.
        afterStart = [&ports, id, port = *flow->alternativePort()] {
            ports.openWhenListening(id, port,
                                    [&ports, port, id] { ports.setStartedPort(port, id); });
        };
        break;
    case AppStartFlow::AfterStart::openPreferred:
        // The flow gets here only after asking about the preferred port, so port() is that port
        // and not its fallback of 0. The old record is dropped before the wait, not after it.
        afterStart = [&ports, id, port = flow->port()] {
            ports.setStartedPort(std::nullopt, id);
            ports.openWhenListening(id, port, [] {});
        };
        break;
    }
    startAppCommand(start, flow->alternativePort(), std::move(afterStart));
}

// Builds the command, has it approved and runs it. `started` is called only after approval, and
// the card counts as starting while the approval is open.
void CardActions::startAppCommand(const AppStart& start, std::optional<int> alternativePort,
                                  std::function<void()> started)
{
    const Snippet& snippet = start.snippet;
    const auto command = AppRunCommands::startCommand(snippet, start.commandText, alternativePort);
    if (!command) {
        startEnded(snippet.id);
        services_.dialogs.showAppNotSetUp();
        return;
    }
    // The approval shows the values themselves, as the shell will get them.
    const QString shown =
        AppRunCommands::withValuesShown(AppRunCommands::stripCodeFences(start.commandText),
                                        start.environment, AppRunCommands::loginShellKind());
    approveLaunch(snippet, AppRunCommands::summary(snippet, shown), {},
                  [this, command = *command, environment = start.environment, id = snippet.id,
                   started](bool approved) {
                      if (!approved) {
                          startEnded(id);
                          return;
                      }
                      services_.launcher.runInTerminal(command, environment,
                                                       [self = QPointer<CardActions>(this),
                                                        id](const SnippetLauncher::Launched& ran) {
                                                           if (self)
                                                               self->startRan(id, ran);
                                                       });
                      services_.ports.nudge();
                      // Doesn't wait for the launcher's completion: the watch for the port begins
                      // as soon as the command is handed over.
                      if (started)
                          started();
                  });
}

// A failed launch shows no badge, so the card can be tried again at once. After a good one the
// badge keeps holding off starts until its time is up.
void CardActions::startRan(const QUuid& snippetID, const SnippetLauncher::Launched& ran)
{
    // The badge takes over from here: it shows before the start stops
    // counting as on its way.
    if (ran)
        showCopyFeedback(snippetID);
    startEnded(snippetID);
}

// There is one badge for all cards, so a badge on another card ends this hold early.
bool CardActions::isStarting(const QUuid& snippetID) const
{
    // The badge of an app card only ever follows a start.
    return startingApps_.contains(snippetID) || copiedCardID_ == snippetID;
}

void CardActions::startEnded(const QUuid& snippetID)
{
    startingApps_.remove(snippetID);
}

// The port is read once, before the approval, so that the summary shown and the command run speak
// of the same one, even if the monitor learns of another meanwhile.
void CardActions::stopApp(const QUuid& snippetID)
{
    const std::optional<Snippet> found = findSnippet ? findSnippet(snippetID) : std::nullopt;
    if (!found)
        return;
    const Snippet& snippet = *found;
    const std::optional<int> port = services_.ports.port(snippet);
    const auto command =
        AppRunCommands::stopCommand(snippet, port, AppRunCommands::loginShellKind());
    if (!command) {
        services_.dialogs.showAppNotSetUp();
        return;
    }
    approveLaunch(snippet, AppRunCommands::stopSummary(snippet, port), {.stopsApp = true},
                  [this, command = *command, id = snippet.id](bool approved) {
                      if (!approved)
                          return;
                      services_.launcher.runInTerminal(command, {}, {});
                      // A page still waiting for its port must not open once the app has been told
                      // to stop.
                      services_.ports.cancelPendingOpen(id);
                      services_.ports.nudge();
                  });
}

// Doesn't ask whether the port still listens; without a known port nothing happens.
void CardActions::openRunningApp(const QUuid& snippetID)
{
    const std::optional<Snippet> found = findSnippet ? findSnippet(snippetID) : std::nullopt;
    if (!found)
        return;
    if (const auto port = services_.ports.port(*found))
        services_.ports.openInBrowser(*port);
}

// Prepares a card for the form. In an app start "port" is no question, as the start supplies it;
// in a plain delivery it stays an ordinary variable. Opening the form and following library
// changes both use this, so that they compare like with like.
Snippet CardActions::formSnippet(Snippet snippet, bool startsApp)
{
    snippet.syncCustomVariables();
    if (startsApp && snippet.usesPortPlaceholder())
        snippet.customVariables.removeIf(
            [](const CustomVariable& variable) { return variable.key == QLatin1String("port"); });
    return snippet;
}

// Returns true when the form was opened, and the caller must then stop: the commit carries on.
// Choices alone are enough to need a form, even with no variable to ask.
bool CardActions::openFillSheetIfNeeded(const Snippet& snippet, bool startsApp)
{
    const Snippet copy = formSnippet(snippet, startsApp);
    const QList<CustomVariable> asked = copy.askedVariables();
    if (asked.isEmpty() && !VariableOptionScanner::hasChoices(copy.content.toString()))
        return false;

    QHash<QString, QString> values;
    for (const CustomVariable& variable : asked)
        values.insert(variable.key, QString());
    // Answers and flags are set before the snippet, whose signal tells listeners of the new form;
    // the other way round they would find the last form's answers.
    answers_.setValues(values);
    answers_.setSelections({});
    variableFillStartsApp_ = startsApp;
    variableFillEdited_ = false;
    setVariableFillSnippet(copy);
    return true;
}

void CardActions::libraryChanged(const LibraryChange& change)
{
    if (!variableFillSnippet_ || !change.reachesSnippet(variableFillSnippet_->id))
        return;
    const QUuid id = variableFillSnippet_->id;
    FillFormFollow::Followed followed = FillFormFollow::follow(
        *variableFillSnippet_, findSnippet ? findSnippet(id) : std::nullopt,
        [startsApp = variableFillStartsApp_](Snippet snippet) {
            return formSnippet(std::move(snippet), startsApp);
        },
        answers_.values(), answers_.selections());
    switch (followed.kind) {
    case FillFormFollow::Followed::Kind::removed:
        setVariableFillSnippet(std::nullopt);
        return;
    case FillFormFollow::Followed::Kind::unchanged:
        // Stored without the signal, so listeners aren't told of a change that leaves the form as
        // it is.
        variableFillSnippet_ = std::move(followed.snippet);
        return;
    case FillFormFollow::Followed::Kind::edited:
        // The carried-over answers go in before the signal, as when the form opens.
        answers_.setValues(followed.values);
        answers_.setSelections(followed.selections);
        variableFillEdited_ = true;
        setVariableFillSnippet(std::move(followed.snippet));
        return;
    }
}

void CardActions::commitFillSheet(const QList<VariableRevertController::FilledVar>& filled)
{
    // Closing the form clears the snippet, so a second commit of the same form ends here.
    if (!variableFillSnippet_)
        return;
    // A copy, since closing the form below empties the member it comes from.
    const Snippet snippet = *variableFillSnippet_;
    suppressCardPress(snippet.id);

    if (variableFillStartsApp_) {
        QHash<QString, QString> answers = answers_.values();
        // The port placeholder replaces any answer for "port".
        if (AppRunCommands::isAppCard(snippet) && snippet.usesPortPlaceholder())
            answers.remove(QStringLiteral("port"));
        const ChoiceAnswers selections = answers_.selections();
        setVariableFillSnippet(std::nullopt);
        startRendered(snippet, answers, selections);
        return;
    }

    // Built while the form is still open, and moved on only after it has closed. `filled` goes
    // along for the revert; an app start has no use for it.
    SnippetDelivery::Request request{snippet,
                                     answers_.selections(),
                                     answers_.values(),
                                     {},
                                     false,
                                     [this, id = snippet.id, filled](const ExpandedText& rendered) {
                                         revert_.beginRevert(id, filled, rendered.tokens);
                                     }};
    setVariableFillSnippet(std::nullopt);
    deliver(std::move(request));
}

// The answers are left behind; the next form to open replaces them.
void CardActions::cancelFillSheet()
{
    setVariableFillSnippet(std::nullopt);
}

void CardActions::approveLaunch(const Snippet& snippet, const QString& text,
                                LaunchApproval::Asking asking,
                                std::function<void(bool approved)> answer)
{
    delivery_.approve(snippet, text, asking, std::move(answer));
}

void CardActions::deliver(SnippetDelivery::Request request)
{
    // ID and target are read before the request is moved from. The card is marked as launching
    // before the delivery begins, so that an outcome told straight away still finds the mark to
    // remove.
    const QUuid id = request.snippet.id;
    const std::optional<LaunchTarget> target = request.snippet.launchTarget;
    if (target)
        launchingCards_.insert(id);
    // The badge tells the user the text arrived, so a launch waits for the
    // launcher's word.
    delivery_.deliver(std::move(request), [self = QPointer<CardActions>(this), id,
                                           target](const SnippetDelivery::Outcome& outcome) {
        if (!self)
            return;
        if (target)
            self->launchingCards_.remove(id);
        if (outcome) {
            self->showCopiedBadge(id);
            return;
        }
        // The launcher shows the failures of what reached it; a text that
        // came out blank never got there.
        const SnippetDelivery::Failure& failure = outcome.error();
        if (failure.kind == SnippetDelivery::Failure::Kind::emptyText && target)
            self->services_.launcher.presentError(
                SnippetLauncher::LaunchError::makeFailed(*target, failure.description()));
    });
}

// For text that arrived by another way than deliver(), such as an app start: the delivery has to
// be told of it. The outcome of deliver() shows the badge alone.
void CardActions::showCopyFeedback(const QUuid& cardID)
{
    delivery_.arrived(cardID);
    showCopiedBadge(cardID);
}

void CardActions::showCopiedBadge(const QUuid& cardID)
{
    setCopiedCardID(cardID);
    copyFeedbackEnd_->start(timing_.copyFeedback);
}

// The earlier countdown is stopped first, else it could end the suppression of the new card too
// soon.
void CardActions::suppressCardPress(const QUuid& cardID)
{
    suppressEnd_->stop();
    suppressedCardID_ = cardID;
    emit suppressedCardIDChanged();
    suppressEnd_->start(timing_.suppressCardPress);
}

// Signals even when one snippet replaces another with the same ID, as an edited card needs; only
// closing a form that isn't open is passed over.
void CardActions::setVariableFillSnippet(std::optional<Snippet> snippet)
{
    if (!variableFillSnippet_ && !snippet)
        return;
    variableFillSnippet_ = std::move(snippet);
    emit variableFillSnippetChanged();
}

// Showing the badge again on the same card sends no signal, though showCopiedBadge() still starts
// its timer.
void CardActions::setCopiedCardID(std::optional<QUuid> cardID)
{
    if (copiedCardID_ == cardID)
        return;
    copiedCardID_ = cardID;
    emit copiedCardIDChanged();
}

ExpansionContext CardActions::expansionContext(const QUuid& snippetID) const
{
    return delivery_.expansionContext(snippetID);
}
