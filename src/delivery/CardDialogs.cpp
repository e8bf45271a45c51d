#include "delivery/CardDialogs.h"

#include "delivery/LaunchApprovalDialog.h"

#include <QApplication>
#include <QMessageBox>

LaunchApproval::Decision WidgetCardDialogs::confirmLaunch(const Snippet& snippet,
                                                          const QString& preview, bool byAgent)
{
    LaunchApprovalDialog dialog(snippet, preview, byAgent, parent_);
    return dialog.run();
}

void WidgetCardDialogs::showAppNotSetUp()
{
    QMessageBox box(QMessageBox::Warning, notSetUpTitle, notSetUpTitle, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(notSetUpText);
    box.exec();
}
