// One way a snippet goes out, whoever sends it: a card of the main window,
// the floating fill form or an agent. It renders the text with the answers
// and the system values, refuses a launch that came out blank, asks for
// approval unless the user trusts exactly what goes out, clears "Not
// reviewed" only while the library still holds the text the user was shown,
// copies or sends, and plays the copy sound and records the recent entry
// once a text the user sent arrived. Each caller makes one over its own
// seams and keeps only what is its own: the form, the badge, the answer to
// the agent.
#pragma once

#include "delivery/LaunchApproval.h"
#include "delivery/SnippetLauncher.h"
#include "library/LaunchTarget.h"
#include "library/Snippet.h"
#include "result/Result.h"
#include "template/SystemVariableExpander.h"
#include "template/VariableOptionScanner.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class Clock;
class Preferences;
class RecentSnippetsStore;
class SoundPlayer;

namespace StaticBlock {
class PlainTextCache;
}

class SnippetDelivery {
public:
    // Where a copy goes and what its system values, sound and recent list
    // are, and the run's memo of fence removal.
    struct Services {
        Clipboard& clipboard;
        SoundPlayer& sound;
        Preferences& preferences;
        Clock& clock;
        RecentSnippetsStore& recents;
        StaticBlock::PlainTextCache& plainTexts;
    };

    // The approval dialog for `preview`; `answer` hears the decision once.
    using Confirm = std::function<void(const Snippet& snippet, const QString& preview,
                                       LaunchApproval::Asking asking,
                                       std::function<void(LaunchApproval::Decision)> answer)>;
    // The launcher; its completion comes once, on the main thread.
    using Send = std::function<void(const QString& text, LaunchTarget target,
                                    SnippetLauncher::Completion completion)>;
    // What the approval says about where the text goes, as the launcher sees it.
    using Destination = std::function<QString(const QString& text, LaunchTarget target)>;

    // What a launch needs beyond a copy. Without `confirm` nothing that needs
    // approval goes out; without `find` no review mark is cleared.
    struct Launching {
        Confirm confirm;
        Send send;
        // The snippet as the library holds it now; none when it is gone.
        std::function<std::optional<Snippet>(const QUuid&)> find;
        // Clears the snippet's review mark in the library.
        std::function<void(const QUuid&)> markReviewed;
        // Without it the approval names the target's usual destination.
        Destination destination;
    };

    struct Request {
        // As the library held it when the delivery was asked for; its
        // launchTarget is where the text goes, none for the clipboard.
        Snippet snippet;
        ChoiceAnswers selections;
        // None: no variable is substituted.
        std::optional<QHash<QString, QString>> values;
        // The keys among `values` whose value an agent chose, not the user.
        QSet<QString> agentValues;
        // The dialog is worded for an agent, and nothing is played or recorded.
        bool byAgent = false;
        // Runs once the text may go out, just before it does.
        std::function<void(const ExpandedText& rendered)> approved;
    };

    struct Failure {
        enum class Kind { emptyText, declined, launchFailed };
        Kind kind = Kind::declined;
        std::optional<SnippetLauncher::LaunchError> launchError; // with launchFailed

        static Failure of(Kind kind) { return {kind, std::nullopt}; }
        static Failure launch(SnippetLauncher::LaunchError error)
        {
            return {Kind::launchFailed, std::move(error)};
        }
        // What the user or the agent is told.
        QString description() const;
        bool operator==(const Failure&) const = default;
    };
    using Outcome = Result<void, Failure>;
    using Done = std::function<void(const Outcome& outcome)>;

    explicit SnippetDelivery(Services services, Launching launching = {});
    SnippetDelivery(const SnippetDelivery&) = delete;
    SnippetDelivery& operator=(const SnippetDelivery&) = delete;

    // Renders, approves and copies or sends the request's text; `done` hears
    // once how it ended: at once for a copy, later for a launch. Nothing is
    // heard once this object is gone.
    void deliver(Request request, Done done);

    // The approval gate alone, for the commands of app cards: `answer` hears
    // true at once when the snippet needs no approval, else the user's
    // answer; a yes clears the review mark of the text shown.
    void approve(const Snippet& snippet, const QString& preview, LaunchApproval::Asking asking,
                 std::function<void(bool approved)> answer);

    // The copy sound, and the snippet (if any) at the top of the recent list.
    void arrived(const std::optional<QUuid>& snippetID);

    // The clipboard, time and running number the snippet's system values read now.
    ExpansionContext expansionContext(const QUuid& snippetID) const;

private:
    // `exactText`: the text must have been approved for good as it is, not
    // only the snippet, since values the user did not choose shaped it.
    void ask(const Snippet& shown, const QString& preview, LaunchApproval::Asking asking,
             const std::optional<QString>& exactText, std::function<void(bool approved)> answer);
    void markReviewedIfUnchanged(const Snippet& shown);

    Services services_;
    Launching launching_;
    // Answers that come after this object is gone find it expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
