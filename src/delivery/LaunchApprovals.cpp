/*
 * Turns each approval into an object that outlives the call: confirm() wires the caller's callback
 * to a new request, announces it and returns, and a later answer() runs the callback and schedules
 * the request's deletion.
 */
#include "delivery/LaunchApprovals.h"

LaunchApprovalRequest::LaunchApprovalRequest(Snippet snippet, QString preview,
                                             LaunchApproval::Asking asking, QObject* parent)
    : QObject(parent), snippet_(std::move(snippet)), preview_(std::move(preview)), asking_(asking)
{
}

void LaunchApprovalRequest::answer(LaunchApproval::Decision decision)
{
    if (answered_)
        return;
    // Set before the signal, so that a slot that calls answer() again returns at once.
    answered_ = true;
    emit answered(decision);
    // Whoever shows the question may still be inside this call.
    deleteLater();
}

void LaunchApprovals::confirm(const Snippet& snippet, const QString& preview,
                              LaunchApproval::Asking asking, Answer answer)
{
    auto* request = new LaunchApprovalRequest(snippet, preview, asking, this);
    connect(request, &LaunchApprovalRequest::answered, this, std::move(answer));
    // Drops only requests already deleted; answered ones still awaiting deletion stay, which is
    // why pending() checks both.
    requests_.removeAll(nullptr);
    requests_.append(request);
    emit requested(request);
}

QList<LaunchApprovalRequest*> LaunchApprovals::pending() const
{
    QList<LaunchApprovalRequest*> open;
    for (const QPointer<LaunchApprovalRequest>& request : requests_) {
        if (request && !request->isAnswered())
            open.append(request);
    }
    return open;
}
