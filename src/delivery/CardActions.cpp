#include "delivery/CardActions.h"

#include "delivery/AppPortMonitor.h"
#include "delivery/AppRunCommands.h"
#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "delivery/CopySoundOption.h"
#include "delivery/SnippetCopier.h"
#include "library/PortDetection.h"
#include "library/RecentSnippetsStore.h"
#include "template/ApplySelections.h"
#include "template/StaticBlock.h"
#include "template/SystemVariableNames.h"

#include <QPointer>
#include <QTimer>

CardActions::CardActions(Services services, Timing timing, QObject* parent)
    : QObject(parent), services_(services), timing_(timing), revert_(timing.revert),
      copyFeedbackTimer_(new QTimer(this)), suppressTimer_(new QTimer(this))
{
    copyFeedbackTimer_->setSingleShot(true);
    connect(copyFeedbackTimer_, &QTimer::timeout, this, [this] { setCopiedCardID(std::nullopt); });
    suppressTimer_->setSingleShot(true);
    connect(suppressTimer_, &QTimer::timeout, this, [this] {
        suppressedCardID_.reset();
        emit suppressedCardIDChanged();
    });
}

CardActions::~CardActions() = default;

const QHash<QString, QString>& CardActions::portPlaceholderValues()
{
    static const QHash<QString, QString> values{
        {QStringLiteral("port"), QStringLiteral("\"$QY_PORT\"")}};
    return values;
}

void CardActions::handleCardPress(const Snippet& snippet)
{
    if (AppRunCommands::isAppCard(snippet)) {
        const std::optional<int> port = services_.ports.port(snippet);
        if (port && services_.ports.running().contains(*port)) {
            if (const auto again = services_.ports.port(snippet))
                services_.ports.openInBrowser(*again);
            return;
        }
        startApp(snippet);
        return;
    }
    if (openFillSheetIfNeeded(snippet, false))
        return;
    const QString answered = VariableOptionScanner::applySelections(snippet.content, {});
    const ExpandedText rendered = StaticBlock::resolvedCopyText(answered, snippet.id, std::nullopt);
    if (!approveLaunch(snippet, rendered.text))
        return;
    if (!rendered.tokens.isEmpty())
        revert_.beginRevert(snippet.id, {}, rendered.tokens);
    deliver(rendered.text, snippet.id, snippet.launchTarget);
}

void CardActions::startApp(const Snippet& snippet)
{
    if (!snippet.isRunnableApp()) {
        services_.dialogs.showAppNotSetUp();
        return;
    }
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
    const QString answered = AppRunCommands::systemValuesAsEnvironment(
        VariableOptionScanner::applySelections(snippet.content, selections), snippet.id, values);
    if (AppRunCommands::isAppCard(snippet) && snippet.usesPortPlaceholder())
        values.answers.insert(portPlaceholderValues());
    const QString text = StaticBlock::resolvedCopyText(answered, snippet.id, values.answers).text;
    runAppStart(snippet, text, values.environment);
}

void CardActions::runAppStart(const Snippet& snippet, const QString& commandText,
                              const QMap<QString, QString>& environment)
{
    const AppStart start{snippet, commandText, environment};
    AppPortMonitor& ports = services_.ports;
    const auto started = ports.startedOn().constFind(snippet.id);
    if (started == ports.startedOn().constEnd()) {
        continueAppStart(start);
        return;
    }
    ports.isListening(*started, [self = QPointer<CardActions>(this), start](bool listening) {
        if (!self)
            return;
        if (!listening) {
            self->continueAppStart(start);
            return;
        }
        // Started here before and still up: show it instead of a second copy.
        if (const auto port = self->services_.ports.port(start.snippet))
            self->services_.ports.openInBrowser(*port);
    });
}

void CardActions::continueAppStart(const AppStart& start)
{
    const Snippet& snippet = start.snippet;
    const bool usesPlaceholder = snippet.usesPortPlaceholder();
    std::optional<int> known;
    if (AppRunCommands::isAppCard(snippet)) {
        const auto detected =
            usesPlaceholder ? std::nullopt : AppRunCommands::detectedPort(snippet.content);
        if (detected)
            known = detected;
        else if (snippet.appRun->port && AppPortMonitor::isValidPort(*snippet.appRun->port))
            known = static_cast<int>(*snippet.appRun->port);
    }
    if (!known) {
        startAppCommand(start, std::nullopt);
        return;
    }
    const int preferred = *known;
    services_.ports.isListening(preferred, [self = QPointer<CardActions>(this), start, preferred,
                                            usesPlaceholder](bool listening) {
        if (!self)
            return;
        AppPortMonitor& ports = self->services_.ports;
        const QUuid id = start.snippet.id;
        if (listening && usesPlaceholder) {
            const QSet<int> taken = self->takenAppPorts ? self->takenAppPorts(id) : QSet<int>();
            ports.nextFreePort(preferred, taken, [self, start, id](std::optional<int> alternative) {
                if (!self || !self->startAppCommand(start, alternative) || !alternative)
                    return;
                AppPortMonitor* monitor = &self->services_.ports;
                const int port = *alternative;
                monitor->openWhenListening(
                    id, port, [monitor, port, id] { monitor->setStartedPort(port, id); });
            });
            return;
        }
        // A busy port without the placeholder is reported by the start
        // line's own check in the terminal; no page is opened for it.
        if (!self->startAppCommand(start, std::nullopt) || listening)
            return;
        ports.setStartedPort(std::nullopt, id);
        ports.openWhenListening(id, preferred, [] {});
    });
}

bool CardActions::startAppCommand(const AppStart& start, std::optional<int> alternativePort)
{
    const Snippet& snippet = start.snippet;
    const auto command = AppRunCommands::startCommand(snippet, start.commandText, alternativePort);
    if (!command) {
        services_.dialogs.showAppNotSetUp();
        return false;
    }
    // The approval shows the values themselves, as the shell will get them.
    const QString shown =
        AppRunCommands::withValuesShown(AppRunCommands::stripCodeFences(start.commandText),
                                        start.environment, AppRunCommands::loginShellKind());
    if (!approveLaunch(snippet, AppRunCommands::summary(snippet, shown)))
        return false;
    services_.launcher.runInTerminal(
        *command, start.environment,
        [self = QPointer<CardActions>(this), id = snippet.id](bool ran) {
            if (self && ran)
                self->showCopyFeedback(id);
        });
    services_.ports.nudge();
    return true;
}

void CardActions::stopApp(const Snippet& snippet)
{
    const auto command = AppRunCommands::stopCommand(snippet, services_.ports.port(snippet),
                                                     AppRunCommands::loginShellKind());
    if (!command) {
        services_.dialogs.showAppNotSetUp();
        return;
    }
    const QString preview =
        AppRunCommands::summary(snippet, AppRunCommands::stripCodeFences(snippet.content));
    if (!approveLaunch(snippet, preview))
        return;
    services_.launcher.runInTerminal(*command, {}, {});
    services_.ports.cancelPendingOpen(snippet.id);
    services_.ports.nudge();
}

void CardActions::openRunningApp(const Snippet& snippet)
{
    if (const auto port = services_.ports.port(snippet))
        services_.ports.openInBrowser(*port);
}

bool CardActions::openFillSheetIfNeeded(const Snippet& snippet, bool startsApp)
{
    Snippet copy = snippet;
    copy.syncCustomVariables();
    if (startsApp && copy.usesPortPlaceholder())
        copy.customVariables.removeIf(
            [](const CustomVariable& variable) { return variable.key == QLatin1String("port"); });

    QStringList liveTexts;
    for (const StaticBlock::Segment& segment : StaticBlock::segments(copy.content, false)) {
        if (!segment.isStatic)
            liveTexts.append(segment.text);
    }
    QStringList asked;
    for (const CustomVariable& variable : copy.customVariables) {
        if (systemVariableNames().contains(variable.key.toLower()))
            continue;
        for (const QString& live : liveTexts) {
            if (StaticBlock::containsVariableToken(live, variable.label, variable.key)) {
                asked.append(variable.key);
                break;
            }
        }
    }
    if (asked.isEmpty() && !VariableOptionScanner::hasChoices(copy.content))
        return false;

    QHash<QString, QString> values;
    for (const QString& key : asked)
        values.insert(key, QString());
    answers_.setValues(values);
    answers_.setSelections({});
    variableFillStartsApp_ = startsApp;
    setVariableFillSnippet(copy);
    return true;
}

void CardActions::commitFillSheet(const QList<VariableRevertController::FilledVar>& filled)
{
    if (!variableFillSnippet_)
        return;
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

    const QString answered =
        VariableOptionScanner::applySelections(snippet.content, answers_.selections());
    const ExpandedText rendered =
        StaticBlock::resolvedCopyText(answered, snippet.id, answers_.values());
    setVariableFillSnippet(std::nullopt);
    if (!approveLaunch(snippet, rendered.text))
        return;
    revert_.beginRevert(snippet.id, filled, rendered.tokens);
    deliver(rendered.text, snippet.id, snippet.launchTarget);
}

void CardActions::cancelFillSheet()
{
    setVariableFillSnippet(std::nullopt);
}

bool CardActions::approveLaunch(const Snippet& snippet, const QString& text)
{
    if (LaunchApproval::needsNoApproval(snippet, services_.preferences))
        return true;
    const LaunchApproval::Decision decision = services_.dialogs.confirmLaunch(snippet, text, false);
    if (decision == LaunchApproval::Decision::cancel)
        return false;
    if (decision == LaunchApproval::Decision::always)
        LaunchApproval::rememberTrust(snippet, services_.preferences);
    if (onMarkReviewed)
        onMarkReviewed(snippet.id);
    return true;
}

void CardActions::deliver(const QString& text, const std::optional<QUuid>& cardID,
                          const std::optional<LaunchTarget>& target)
{
    std::optional<QUuid> card = cardID;
    if (!card && variableFillSnippet_)
        card = variableFillSnippet_->id;
    if (!target) {
        SnippetCopier::putOnClipboard(services_.clipboard, text);
        showCopyFeedback(card);
        return;
    }
    // The badge, the sound and the recent entry tell the user the text
    // arrived, so they wait for the launcher's word.
    services_.launcher.send(text, *target,
                            [self = QPointer<CardActions>(this), card](bool launched) {
                                if (self && launched)
                                    self->showCopyFeedback(card);
                            });
}

void CardActions::showCopyFeedback(const std::optional<QUuid>& cardID)
{
    CopySoundOption::play(CopySoundOption::current(services_.preferences), services_.sound);
    if (cardID) {
        services_.recents.record(*cardID);
        setCopiedCardID(cardID);
    }
    copyFeedbackTimer_->start(timing_.copyFeedback);
}

void CardActions::suppressCardPress(const QUuid& cardID)
{
    suppressTimer_->stop();
    suppressedCardID_ = cardID;
    emit suppressedCardIDChanged();
    suppressTimer_->start(timing_.suppressCardPress);
}

QString CardActions::copiedBadgeText(const Snippet& snippet)
{
    if (LaunchApproval::isAppRun(snippet))
        return QStringLiteral("Started in Terminal");
    if (snippet.launchTarget)
        return QStringLiteral("Launched in ") + snippet.launchTarget->displayName();
    return QStringLiteral("Copied to clipboard");
}

void CardActions::setVariableFillSnippet(std::optional<Snippet> snippet)
{
    if (!variableFillSnippet_ && !snippet)
        return;
    variableFillSnippet_ = std::move(snippet);
    emit variableFillSnippetChanged();
}

void CardActions::setCopiedCardID(std::optional<QUuid> cardID)
{
    if (copiedCardID_ == cardID)
        return;
    copiedCardID_ = cardID;
    emit copiedCardIDChanged();
}
