#include "delivery/CardDialogs.h"

#include "delivery/LaunchApprovalDialog.h"

#include <QApplication>
#include <QMessageBox>

LaunchApproval::Decision WidgetCardDialogs::confirmLaunch(const Snippet& snippet,
                                                          const QString& preview, bool byAgent)
{
    return LaunchApproval::confirm(snippet, preview, byAgent, parent_);
}

void WidgetCardDialogs::showAppNotSetUp()
{
    QMessageBox box(QMessageBox::Warning, notSetUpTitle, notSetUpTitle, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(notSetUpText);
    box.exec();
}
