// What a press on a snippet card does, and the detail pane's state around
// it: copy or launch (through the approval gate), the fill form that opens
// first when the snippet needs answers, the copied badge with its 4-second
// timer, the short suppression of a second press, and the revert animation.
// No widgets: the detail pane draws this state and forwards input to it.
#pragma once

#include "delivery/LaunchApproval.h"
#include "delivery/SnippetDelivery.h"
#include "delivery/VariableFillAnswers.h"
#include "delivery/VariableRevertController.h"
#include "library/LibraryChange.h"
#include "library/Snippet.h"
#include "platform/Timers.h"
#include "template/SystemVariableExpander.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AppPortMonitor;
class AppStartFlow;
class CardDialogs;
class CardLauncher;
class Clipboard;
class Clock;
class Preferences;
class RecentSnippetsStore;
class SoundPlayer;

class CardActions : public QObject {
    Q_OBJECT
public:
    // Delays in milliseconds, shortened by tests; they run on the services' timers.
    struct Timing {
        int copyFeedback = 4000;
        int suppressCardPress = 400;
        VariableRevertController::Timing revert;
    };

    struct Services {
        Clipboard& clipboard;
        SoundPlayer& sound;
        Preferences& preferences;
        Clock& clock;
        RecentSnippetsStore& recents;
        StaticBlock::PlainTextCache& plainTexts;
        CardDialogs& dialogs;
        CardLauncher& launcher;
        AppPortMonitor& ports;
        Timers& timers;
    };

    // Rendering an app start with this turns {{port}} into a reference to the
    // shell variable the start command exports.
    static const QHash<QString, QString>& portPlaceholderValues();

    CardActions(Services services, Timing timing, QObject* parent = nullptr);
    ~CardActions() override;

    // The snippet with this identifier as the library holds it now; absent
    // finds nothing. Actions look their snippet up when they run, so a card
    // that went away meanwhile leaves nothing behind to read.
    std::function<std::optional<Snippet>(const QUuid&)> findSnippet;
    // Clears needsReview of the snippet in the library; absent does nothing.
    std::function<void(const QUuid&)> onMarkReviewed;
    // The ports other app cards of the library claim; absent reads as none.
    std::function<QSet<int>(const std::optional<QUuid>&)> takenAppPorts;

    // A plain press on the card of this snippet. A press on a card whose
    // launch is still on its way (approval, launcher) does nothing: the
    // second click of a double-click launches nothing.
    void handleCardPress(const QUuid& snippetID);
    // The Start, Stop and Open controls of an app card. A start while the
    // same app is starting is refused without a word.
    void startApp(const QUuid& snippetID);
    void stopApp(const QUuid& snippetID);
    void openRunningApp(const QUuid& snippetID);
    // The form's Copy: renders the stored answers and copies or launches.
    void commitFillSheet(const QList<VariableRevertController::FilledVar>& filled);
    // The form's Cancel: closes it, keeping the answers until the next opening.
    void cancelFillSheet();
    // The library changed: an open form follows its snippet's new version,
    // keeping the answers it can, and closes when the snippet is gone.
    void libraryChanged(const LibraryChange& change);
    // The card list ignores presses on this card for a short while.
    void suppressCardPress(const QUuid& cardID);

    const std::optional<Snippet>& variableFillSnippet() const { return variableFillSnippet_; }
    VariableFillAnswers& fillAnswers() { return answers_; }
    const QHash<QString, QString>& variableFillValues() const { return answers_.values(); }
    const ChoiceAnswers& variableFillSelections() const { return answers_.selections(); }
    bool variableFillStartsApp() const { return variableFillStartsApp_; }
    // The open form took an edit of its snippet made while it was open.
    bool variableFillEdited() const { return variableFillEdited_; }
    const std::optional<QUuid>& copiedCardID() const { return copiedCardID_; }
    const std::optional<QUuid>& suppressedCardID() const { return suppressedCardID_; }
    bool isCardPressSuppressed(const QUuid& cardID) const { return suppressedCardID_ == cardID; }
    VariableRevertController& revertController() { return revert_; }

signals:
    // The fill form opens when this holds a snippet and closes when it is absent.
    void variableFillSnippetChanged();
    void copiedCardIDChanged();
    void suppressedCardIDChanged();

private:
    struct AppStart {
        Snippet snippet;
        QString commandText;
        QMap<QString, QString> environment;
    };
    void startAppOf(const Snippet& snippet);
    // Renders the start command with the answers and runs it.
    void startRendered(const Snippet& snippet, const QHash<QString, QString>& answers,
                       const ChoiceAnswers& selections);
    // Starts the app in the background: it probes its ports first, so the
    // outcome comes later. `environment` holds the values the command text
    // refers to.
    void runAppStart(const Snippet& snippet, const QString& commandText,
                     const QMap<QString, QString>& environment);
    // Asks what the flow's state asks for, and goes on with the answer.
    void advanceAppStart(const AppStart& start, std::shared_ptr<AppStartFlow> flow);
    // Builds the start line and, once approved, runs it and then `started`;
    // nothing runs when it is not set up or not approved.
    void startAppCommand(const AppStart& start, std::optional<int> alternativePort,
                         std::function<void()> started);
    // Opens the fill form when the snippet asks anything; false lets the caller go on.
    bool openFillSheetIfNeeded(const Snippet& snippet, bool startsApp);
    // The snippet as the form shows it: variables up to date, and no port
    // asked of an app start that fills in {{port}} itself.
    static Snippet formSnippet(Snippet snippet, bool startsApp);
    // The approval gate of an app command: `answer` hears whether it may go
    // ahead, at once when the snippet needs no approval, else after the
    // user's answer (the dialog does not hold up anything else meanwhile).
    void approveLaunch(const Snippet& snippet, const QString& text, LaunchApproval::Asking asking,
                       std::function<void(bool approved)> answer);
    // From the press until its command went out to the terminal, and while
    // the card then says "Started": a second start meanwhile would run the
    // app twice.
    bool isStarting(const QUuid& snippetID) const;
    // The terminal's word on a start command.
    void startRan(const QUuid& snippetID, const SnippetLauncher::Launched& ran);
    void startEnded(const QUuid& snippetID);
    // Copies the text, or sends it to the target; the badge follows a
    // finished copy at once and a launch once the launcher reports success.
    void deliver(SnippetDelivery::Request request);
    // The sound, the recent entry and the badge of a started app.
    void showCopyFeedback(const QUuid& cardID);
    void showCopiedBadge(const QUuid& cardID);
    void setVariableFillSnippet(std::optional<Snippet> snippet);
    void setCopiedCardID(std::optional<QUuid> cardID);
    // The clipboard, time and running number the snippet's system variables read now.
    ExpansionContext expansionContext(const QUuid& snippetID) const;

    Services services_;
    Timing timing_;
    VariableFillAnswers answers_;
    VariableRevertController revert_;
    SnippetDelivery delivery_;
    std::optional<Snippet> variableFillSnippet_;
    bool variableFillStartsApp_ = false;
    bool variableFillEdited_ = false;
    std::optional<QUuid> copiedCardID_;
    std::optional<QUuid> suppressedCardID_;
    // App cards whose start is on its way.
    QSet<QUuid> startingApps_;
    // Cards whose launch is on its way, until the launcher's word.
    QSet<QUuid> launchingCards_;
    std::unique_ptr<DelayedCall> copyFeedbackEnd_;
    std::unique_ptr<DelayedCall> suppressEnd_;
};
