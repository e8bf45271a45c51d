#include "delivery/AlertPresenter.h"

#include "delivery/ButtonArming.h"
#include "delivery/WaitingWindows.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace {

// Runs `seen` once the window it watches is first exposed: mapped, and not
// covered whole by whatever the window manager stacks over it.
class FirstExposure : public QObject {
public:
    FirstExposure(QWindow* window, std::function<void()> seen)
        : QObject(window), seen_(std::move(seen))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && seen_ && static_cast<QWindow*>(watched)->isExposed())
            std::exchange(seen_, {})();
        return false;
    }

private:
    std::function<void()> seen_;
};

void showText(QMessageBox& box, const AlertPresenter::Alert& alert)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
}

} // namespace

void MessageBoxAlertPresenter::tell(const Alert& alert)
{
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    showText(*box, alert);
    QList<QAbstractButton*> buttons;
    if (alert.buttons.isEmpty()) {
        buttons << box->addButton(QMessageBox::Ok);
    } else {
        for (qsizetype i = 0; i < alert.buttons.size(); ++i)
            buttons << box->addButton(alert.buttons[i],
                                      i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // The line over the buttons, which stay at the bottom corner.
    QLabel* wayIn = nullptr;
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    auto* bar = box->findChild<QDialogButtonBox*>();
    if (grid && bar && grid->indexOf(bar) >= 0) {
        wayIn = new QLabel(box);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(bar), &row, &column, &rows, &columns);
        grid->removeWidget(bar);
        grid->addWidget(wayIn, row, column, 1, columns);
        grid->addWidget(bar, row + 1, column, rows, columns);
    }
    auto* arming = new ButtonArming(box, buttons, ButtonArming::Raised::onItsOwn);
    arming->setWayIn(wayIn);
    if (waiting_)
        waiting_->comeUp(box, *arming, WaitingWindows::Stance::overTheMainWindow);
    arming->show();
}

void MessageBoxAlertPresenter::notify(const Alert& alert, QWidget* over, std::function<void()> seen)
{
    // A window of its own would be mapped under an active window by window
    // managers that keep the focus where it is.
    auto* box = new QMessageBox(over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    showText(*box, alert);
    box->addButton(QMessageBox::Ok);
    if (seen) {
        // The native window is made before it is shown, so that its first
        // exposure is not missed.
        box->winId();
        new FirstExposure(box->windowHandle(), std::move(seen));
    }
    box->show();
    box->raise();
}
