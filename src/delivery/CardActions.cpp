#include "delivery/CardActions.h"

#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "delivery/CopySoundOption.h"
#include "delivery/SnippetCopier.h"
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

void CardActions::handleCardPress(const Snippet& snippet)
{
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
