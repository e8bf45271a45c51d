#include "delivery/AlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

void showText(QMessageBox& box, const AlertPresenter::Alert& alert)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
}

} // namespace

int MessageBoxAlertPresenter::run(const Alert& alert)
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    showText(box, alert);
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

void MessageBoxAlertPresenter::notify(const Alert& alert)
{
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    showText(*box, alert);
    box->addButton(QMessageBox::Ok);
    box->show();
}
