// Recording stand-ins for the services the copy and launch actions use; the
// desktop seams' fakes come from the test support.
#pragma once

#include "delivery/CardDialogs.h"
#include "delivery/CardLauncher.h"
#include "library/Snippet.h"
#include "support/FakePlatform.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <utility>

// The snippets the actions find by identifier.
class FakeLibrary {
public:
    // Holds the snippet (replacing an earlier one of its identifier); its identifier.
    QUuid add(const Snippet& snippet)
    {
        snippets.insert(snippet.id, snippet);
        return snippet.id;
    }
    std::function<std::optional<Snippet>(const QUuid&)> lookup()
    {
        return [this](const QUuid& id) -> std::optional<Snippet> {
            const auto found = snippets.constFind(id);
            if (found == snippets.constEnd())
                return std::nullopt;
            return *found;
        };
    }

    QHash<QUuid, Snippet> snippets;
};

// Answers each approval at once from `answers` (a cancel when they run out),
// or, with `holding`, keeps it open until the test answers it.
class FakeDialogs final : public CardDialogs {
public:
    struct Asked {
        Snippet snippet;
        QString preview;
        LaunchApproval::Asking asking;
    };

    void confirmLaunch(const Snippet& snippet, const QString& preview,
                       LaunchApproval::Asking asking, Answer answer) override
    {
        asked.append({snippet, preview, asking});
        if (holding) {
            open.append(std::move(answer));
            return;
        }
        if (answers.empty()) {
            answer(LaunchApproval::Decision::cancel);
            return;
        }
        const LaunchApproval::Decision next = answers.front();
        answers.pop_front();
        answer(next);
    }
    void showAppNotSetUp() override { ++notSetUpShown; }
    void answerNext(LaunchApproval::Decision decision) { open.takeFirst()(decision); }

    std::deque<LaunchApproval::Decision> answers;
    bool holding = false;
    QList<Answer> open;
    QList<Asked> asked;
    int notSetUpShown = 0;
};

// Holds each launch until the test answers it.
class FakeLauncher final : public CardLauncher {
public:
    void send(const QString& text, LaunchTarget target, Done done) override
    {
        sent.append({text, target});
        pending.append(std::move(done));
    }
    // `destination` when set, else the target's usual sentence.
    QString destinationSentence(const QString&, LaunchTarget target) const override
    {
        return destination.isEmpty() ? LaunchApproval::destinationSentence(target) : destination;
    }
    void runInTerminal(const QString& commandLine, const QMap<QString, QString>& environment,
                       Done done) override
    {
        commandLines.append(commandLine);
        environments.append(environment);
        pending.append(std::move(done));
    }
    void presentError(const SnippetLauncher::LaunchError& error) override
    {
        presented.append(error);
    }
    void answerNext(bool launched)
    {
        Done done = pending.takeFirst();
        if (!done)
            return;
        if (launched)
            done({});
        else
            done(failure(SnippetLauncher::LaunchError::makeFailed(LaunchTarget::terminal, {})));
    }

    QList<std::pair<QString, LaunchTarget>> sent;
    QString destination;
    QStringList commandLines;
    QList<QMap<QString, QString>> environments;
    QList<Done> pending;
    QList<SnippetLauncher::LaunchError> presented;
};
