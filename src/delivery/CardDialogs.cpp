/*
 * Shows each dialog as a heap object that opens without waiting and deletes itself when closed, so
 * the caller goes on at once and hears the decision through its callback.
 */
#include "delivery/CardDialogs.h"

#include "delivery/LaunchApprovalDialog.h"

#include <QMessageBox>

void WidgetCardDialogs::confirmLaunch(const Snippet& snippet, const QString& preview,
                                      LaunchApproval::Asking asking, Answer answer)
{
    // The answer to the user's own press on a card.
    auto* dialog = new LaunchApprovalDialog(snippet, preview, asking,
                                            ButtonArming::Raised::byTheUser, parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal follows acceptance and rejection alike, so a dismissed dialog still
    // hands its decision to the caller.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, answer = std::move(answer)] { answer(dialog->decision()); });
    dialog->open();
}

void WidgetCardDialogs::showAppNotSetUp()
{
    auto* box = new QMessageBox(QMessageBox::Warning, notSetUpTitle, notSetUpTitle, QMessageBox::Ok,
                                parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(notSetUpText);
    box->open();
}
