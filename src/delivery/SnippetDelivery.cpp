/*
 * Takes a snippet from template to destination. deliver() renders the text once, then either
 * copies it on the spot or passes it through ask(), the gate it shares with approve(), and on to
 * the launcher. Confirmation and launch may answer much later, so their callbacks hold a weak
 * pointer to alive_ and do nothing once the delivery is destroyed. The owner must therefore keep
 * this object until a launch has reported back.
 */
#include "delivery/SnippetDelivery.h"

#include "delivery/CopySoundOption.h"
#include "delivery/ExpansionSources.h"
#include "library/RecentSnippetsStore.h"
#include "platform/Clipboard.h"
#include "template/ApplySelections.h"
#include "template/StaticBlock.h"

QString SnippetDelivery::Failure::description() const
{
    switch (kind) {
    case Kind::emptyText:
        return QStringLiteral("The snippet resolved to empty text \u2014 every variable and option "
                              "came out blank.");
    case Kind::declined:
        return QStringLiteral("The launch was not approved.");
    case Kind::launchFailed:
        return launchError ? launchError->errorDescription() : QString();
    }
    return {};
}

SnippetDelivery::SnippetDelivery(Services services, Launching launching)
    : services_(services), launching_(std::move(launching))
{
}

ExpansionContext SnippetDelivery::expansionContext(const QUuid& snippetID) const
{
    return ExpansionSources::context(services_.clipboard, services_.clock, services_.preferences,
                                     snippetID);
}

void SnippetDelivery::deliver(Request request, Done done)
{
    const Snippet& snippet = request.snippet;
    const QString answered =
        VariableOptionScanner::applySelections(snippet.content.toString(), request.selections);
    // Each live segment that uses the running number advances it. The
    // numbers drawn are kept: rendering again without the agent's values
    // gets the same ones, so that it compares like with like.
    ExpansionContext context = expansionContext(snippet.id);
    // Shared, because the context and its copies hold the function that fills this list, and the
    // second render below reads it.
    const auto drawn = std::make_shared<QList<qint64>>();
    context.nextNumber = [next = context.nextNumber, drawn] {
        drawn->append(next());
        return drawn->last();
    };
    const ExpandedText rendered =
        StaticBlock::resolvedCopyText(answered, context, request.values, services_.plainTexts);

    // The clipboard branch has no approval and no check for blank text: an empty result is copied
    // too.
    if (!snippet.launchTarget) {
        if (request.approved)
            request.approved(rendered);
        services_.clipboard.setContents({rendered.text, std::nullopt, std::nullopt});
        if (!request.byAgent)
            arrived(snippet.id);
        done(Outcome());
        return;
    }
    // Checked before the question, so the user is never asked to approve a launch of nothing but
    // whitespace.
    if (rendered.text.trimmed().isEmpty()) {
        done(failure(Failure::of(Failure::Kind::emptyText)));
        return;
    }
    // Set only when the agent's values really changed the text. With values for `name` and
    // `topic`, of which the agent chose `topic`, the second render gets `name` alone; if both
    // texts match, trust in the snippet is enough, otherwise this very text must be trusted.
    std::optional<QString> exactText;
    if (request.values && !request.agentValues.isEmpty()) {
        QHash<QString, QString> own = *request.values;
        for (const QString& key : std::as_const(request.agentValues))
            own.remove(key);
        // This render draws no number: past the ones drawn it repeats the last.
        ExpansionContext again = context;
        // With 7 and 8 drawn, the calls return 7, 8, 8 and so on; with nothing drawn the index is
        // -1 and the result 0. The real counter does not move.
        again.nextNumber = [drawn, replayed = std::make_shared<qsizetype>(0)] {
            const qsizetype at = std::min((*replayed)++, drawn->size() - 1);
            return at < 0 ? qint64(0) : drawn->at(at);
        };
        if (StaticBlock::resolvedCopyText(answered, again, own, services_.plainTexts).text !=
            rendered.text)
            exactText = rendered.text;
    }
    const LaunchTarget target = *snippet.launchTarget;
    const LaunchApproval::Asking asking{
        .byAgent = request.byAgent,
        .destination =
            launching_.destination ? launching_.destination(rendered.text, target) : QString()};
    // The answer may come inside this call, when the launch is already trusted or nothing can
    // confirm it, or long after it. Everything it needs is therefore captured by value, apart from
    // this object, whose lifetime `alive` tracks.
    ask(snippet, rendered.text, asking, exactText,
        [this, alive = std::weak_ptr<char>(alive_), id = snippet.id, byAgent = request.byAgent,
         approvedHook = std::move(request.approved), rendered, target,
         done = std::move(done)](bool approved) {
            if (!approved) {
                done(failure(Failure::of(Failure::Kind::declined)));
                return;
            }
            if (approvedHook)
                approvedHook(rendered);
            if (!launching_.send) {
                done(failure(Failure::of(Failure::Kind::declined)));
                return;
            }
            launching_.send(
                rendered.text, target,
                [this, alive, id, byAgent, done](const SnippetLauncher::Launched& launched) {
                    // The launcher can finish after this object is gone; `done` is then dropped
                    // without being called.
                    if (alive.expired())
                        return;
                    if (!launched) {
                        done(failure(Failure::launch(launched.error())));
                        return;
                    }
                    if (!byAgent)
                        arrived(id);
                    done(Outcome());
                });
        });
}

void SnippetDelivery::approve(const Snippet& snippet, const QString& preview,
                              LaunchApproval::Asking asking,
                              std::function<void(bool approved)> answer)
{
    if (!snippet.launchTarget) {
        answer(true);
        return;
    }
    // No exact text is required here, so lasting trust in the snippet alone lets the command
    // through.
    ask(snippet, preview, asking, std::nullopt, std::move(answer));
}

void SnippetDelivery::ask(const Snippet& shown, const QString& preview,
                          LaunchApproval::Asking asking, const std::optional<QString>& exactText,
                          std::function<void(bool approved)> answer)
{
    Preferences& preferences = services_.preferences;
    // Both conditions must hold: trust in the snippet covers its template, not the values an agent
    // put in. A snippet trusted for good still asks when the agent's values give a text not yet
    // approved.
    if (LaunchApproval::needsNoApproval(shown, preferences) &&
        (!exactText || LaunchApproval::isTextTrusted(shown, *exactText, preferences))) {
        answer(true);
        return;
    }
    if (!launching_.confirm) {
        answer(false);
        return;
    }
    // The snippet is captured as a copy, so that trust and review mark later refer to what was
    // shown, even if the library changes while the question is open.
    launching_.confirm(shown, preview, asking,
                       [this, alive = std::weak_ptr<char>(alive_), shown, exactText,
                        answer = std::move(answer)](LaunchApproval::Decision decision) {
                           if (alive.expired())
                               return;
                           if (decision == LaunchApproval::Decision::cancel) {
                               answer(false);
                               return;
                           }
                           // "Once" stores no trust, so the next launch asks again, but it clears
                           // the review mark below just as "always" does.
                           if (decision == LaunchApproval::Decision::always) {
                               LaunchApproval::rememberTrust(shown, services_.preferences);
                               if (exactText)
                                   LaunchApproval::rememberTextTrust(shown, *exactText,
                                                                     services_.preferences);
                           }
                           markReviewedIfUnchanged(shown);
                           answer(true);
                       });
}

void SnippetDelivery::markReviewedIfUnchanged(const Snippet& shown)
{
    // Both hooks are optional, and without either one the mark stays.
    if (!launching_.find || !launching_.markReviewed)
        return;
    std::optional<Snippet> now = launching_.find(shown.id);
    if (!now)
        return;
    // The target the approval named, which an agent may have chosen.
    now->launchTarget = shown.launchTarget;
    // An edit made while the question was open changes the fingerprint, and the mark then stays,
    // since nobody was shown the new text. Both sides carry the target of `shown`, so a different
    // target in the library does not count as an edit.
    if (LaunchApproval::fingerprint(*now) == LaunchApproval::fingerprint(shown))
        launching_.markReviewed(shown.id);
}

// Called for a copy right after the clipboard is set, but for a launch only after the launcher
// reports success, so a failed launch neither plays the sound nor enters the recent list.
void SnippetDelivery::arrived(const std::optional<QUuid>& snippetID)
{
    CopySoundOption::play(CopySoundOption::current(services_.preferences), services_.sound);
    if (snippetID)
        services_.recents.record(*snippetID);
}
