#include "delivery/LaunchApprovals.h"

LaunchApprovalRequest::LaunchApprovalRequest(Snippet snippet, QString preview, bool byAgent,
                                             QObject* parent)
    : QObject(parent), snippet_(std::move(snippet)), preview_(std::move(preview)), byAgent_(byAgent)
{
}

void LaunchApprovalRequest::answer(LaunchApproval::Decision decision)
{
    if (answered_)
        return;
    answered_ = true;
    emit answered(decision);
    // Whoever shows the question may still be inside this call.
    deleteLater();
}

void LaunchApprovals::confirm(const Snippet& snippet, const QString& preview, bool byAgent,
                              Answer answer)
{
    auto* request = new LaunchApprovalRequest(snippet, preview, byAgent, this);
    connect(request, &LaunchApprovalRequest::answered, this, std::move(answer));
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
