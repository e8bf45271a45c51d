// What a press on a snippet card does, and the detail pane's state around
// it: copy or launch (through the approval gate), the fill form that opens
// first when the snippet needs answers, the copied badge with its 4-second
// timer, the short suppression of a second press, and the revert animation.
// No widgets: the detail pane draws this state and forwards input to it.
#pragma once

#include "delivery/LaunchApproval.h"
#include "delivery/VariableFillAnswers.h"
#include "delivery/VariableRevertController.h"
#include "library/Snippet.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class AppPortMonitor;
class CardDialogs;
class CardLauncher;
class Clipboard;
class Preferences;
class QTimer;
class RecentSnippetsStore;
class SoundPlayer;

class CardActions : public QObject {
    Q_OBJECT
public:
    // Delays in milliseconds, shortened by tests.
    struct Timing {
        int copyFeedback = 4000;
        int suppressCardPress = 400;
        VariableRevertController::Timing revert;
    };

    struct Services {
        Clipboard& clipboard;
        SoundPlayer& sound;
        Preferences& preferences;
        RecentSnippetsStore& recents;
        CardDialogs& dialogs;
        CardLauncher& launcher;
        AppPortMonitor& ports;
    };

    // Rendering an app start with this turns {{port}} into a reference to the
    // shell variable the start command exports.
    static const QHash<QString, QString>& portPlaceholderValues();

    CardActions(Services services, Timing timing, QObject* parent = nullptr);
    ~CardActions() override;

    // Clears needsReview of the snippet in the library; absent does nothing.
    std::function<void(const QUuid&)> onMarkReviewed;
    // The ports other app cards of the library claim; absent reads as none.
    std::function<QSet<int>(const std::optional<QUuid>&)> takenAppPorts;

    // A plain press on a card.
    void handleCardPress(const Snippet& snippet);
    // The Start, Stop and Open controls of an app card.
    void startApp(const Snippet& snippet);
    void stopApp(const Snippet& snippet);
    void openRunningApp(const Snippet& snippet);
    // Starts the app in the background: it probes its ports first, so the
    // outcome comes later. `environment` holds the values the command text
    // refers to.
    void runAppStart(const Snippet& snippet, const QString& commandText,
                     const QMap<QString, QString>& environment = {});
    // Opens the fill form when the snippet asks anything; false lets the caller go on.
    bool openFillSheetIfNeeded(const Snippet& snippet, bool startsApp);
    // The form's Copy: renders the stored answers and copies or launches.
    void commitFillSheet(const QList<VariableRevertController::FilledVar>& filled);
    // The form's Cancel: closes it, keeping the answers until the next opening.
    void cancelFillSheet();
    // The approval gate; true means go ahead.
    bool approveLaunch(const Snippet& snippet, const QString& text);
    // Copies the text, or sends it to the target; the feedback follows a
    // finished copy at once and a launch once the launcher reports success.
    void deliver(const QString& text, const std::optional<QUuid>& cardID,
                 const std::optional<LaunchTarget>& target);
    void showCopyFeedback(const std::optional<QUuid>& cardID);
    // The card list ignores presses on this card for a short while.
    void suppressCardPress(const QUuid& cardID);

    const std::optional<Snippet>& variableFillSnippet() const { return variableFillSnippet_; }
    VariableFillAnswers& fillAnswers() { return answers_; }
    const QHash<QString, QString>& variableFillValues() const { return answers_.values(); }
    const ChoiceAnswers& variableFillSelections() const { return answers_.selections(); }
    bool variableFillStartsApp() const { return variableFillStartsApp_; }
    const std::optional<QUuid>& copiedCardID() const { return copiedCardID_; }
    const std::optional<QUuid>& suppressedCardID() const { return suppressedCardID_; }
    bool isCardPressSuppressed(const QUuid& cardID) const { return suppressedCardID_ == cardID; }
    VariableRevertController& revertController() { return revert_; }

    // The badge the card list shows on the copied card.
    static QString copiedBadgeText(const Snippet& snippet);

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
    // Renders the start command with the answers and runs it.
    void startRendered(const Snippet& snippet, const QHash<QString, QString>& answers,
                       const ChoiceAnswers& selections);
    void continueAppStart(const AppStart& start);
    // Builds and runs the start line; false when it did not go ahead.
    bool startAppCommand(const AppStart& start, std::optional<int> alternativePort);
    void setVariableFillSnippet(std::optional<Snippet> snippet);
    void setCopiedCardID(std::optional<QUuid> cardID);

    Services services_;
    Timing timing_;
    VariableFillAnswers answers_;
    VariableRevertController revert_;
    std::optional<Snippet> variableFillSnippet_;
    bool variableFillStartsApp_ = false;
    std::optional<QUuid> copiedCardID_;
    std::optional<QUuid> suppressedCardID_;
    QTimer* copyFeedbackTimer_;
    QTimer* suppressTimer_;
};
