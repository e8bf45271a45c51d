// The launch approvals that are asked without holding the caller: each
// question is a LaunchApprovalRequest, a state object that the dialog shows
// and answers, and that tests answer directly. LaunchApprovals hands out
// the questions as they come; more than one may be open at a time.
#pragma once

#include "delivery/LaunchApproval.h"
#include "library/Snippet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class LaunchApprovalRequest : public QObject {
    Q_OBJECT
public:
    LaunchApprovalRequest(Snippet snippet, QString preview, LaunchApproval::Asking asking,
                          QObject* parent = nullptr);

    // What would go out, and for whom the dialog is worded.
    const Snippet& snippet() const { return snippet_; }
    const QString& preview() const { return preview_; }
    LaunchApproval::Asking asking() const { return asking_; }
    bool isAnswered() const { return answered_; }

    // The user's decision; only the first one counts.
    void answer(LaunchApproval::Decision decision);

signals:
    void answered(LaunchApproval::Decision decision);

private:
    Snippet snippet_;
    QString preview_;
    LaunchApproval::Asking asking_;
    bool answered_ = false;
};

class LaunchApprovals : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(LaunchApproval::Decision)>;

    using QObject::QObject;

    // Asks about launching `preview` for `snippet` and returns at once;
    // `answer` hears the decision once, on this thread.
    void confirm(const Snippet& snippet, const QString& preview, LaunchApproval::Asking asking,
                 Answer answer);

    // The questions not answered yet, oldest first.
    QList<LaunchApprovalRequest*> pending() const;

signals:
    // A question to show; it is deleted some time after its answer.
    void requested(LaunchApprovalRequest* request);

private:
    QList<QPointer<LaunchApprovalRequest>> requests_;
};
