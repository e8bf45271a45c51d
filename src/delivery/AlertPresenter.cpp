#include "delivery/AlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

int MessageBoxAlertPresenter::run(const Alert& alert)
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton*> buttons;
    if (alert.buttons.isEmpty()) {
        buttons << box.addButton(QMessageBox::Ok);
    } else {
        for (qsizetype i = 0; i < alert.buttons.size(); ++i)
            buttons << box.addButton(alert.buttons[i],
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    return std::max<int>(0, static_cast<int>(buttons.indexOf(box.clickedButton())));
}
