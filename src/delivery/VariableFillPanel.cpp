#include "delivery/VariableFillPanel.h"

#include "delivery/ButtonArming.h"
#include "delivery/VariableFillPanelController.h"
#include "delivery/VariableFillSheet.h"
#include "delivery/VariableFillSheetView.h"
#include "delivery/WaitingWindows.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

VariableFillPanel::VariableFillPanel(VariableFillPanelController& controller,
                                     std::function<QWidget*()> ownMainWindow,
                                     WaitingWindows* waiting)
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      controller_(controller), ownMainWindow_(std::move(ownMainWindow)), waiting_(waiting)
{
    setWindowTitle(VariableFillSheet::title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    wayIn_ = new QLabel(this);
    wayIn_->setContentsMargins(12, 8, 12, 0);
    layout->addWidget(wayIn_);
    arming_ = new ButtonArming(this, {}, ButtonArming::Raised::byTheUser);
    arming_->setWayIn(wayIn_);
    connect(arming_, &ButtonArming::armed, &controller_, &VariableFillPanelController::formEntered);
    connect(&controller_, &VariableFillPanelController::formChanged, this,
            &VariableFillPanel::update);
}

void VariableFillPanel::update()
{
    const auto& snippet = controller_.formSnippet();
    // The open form taking an edit of its snippet, which may come while the
    // user types elsewhere (in the main window's editor, an agent's update).
    const bool follows = snippet && view_ && isVisible() && controller_.formEdited();
    QPointer<VariableFillSheetView> earlier = std::exchange(view_, nullptr);
    if (snippet) {
        view_ = new VariableFillSheetView(*snippet, controller_.model(), this);
        if (follows)
            view_->takeFocusFrom(*earlier);
    }
    if (earlier) {
        // A form may go inside a signal of its own view.
        earlier->hide();
        earlier->deleteLater();
    }
    if (!snippet) {
        hide();
        return;
    }
    // The window manager draws the title on the frame.
    view_->hideTitle();
    if (controller_.formEdited())
        view_->showNotice(VariableFillSheet::editedNotice);
    layout()->addWidget(view_);
    arming_->setButtons({view_->primaryButton()});
    connect(view_, &VariableFillSheetView::cancelRequested, &controller_,
            &VariableFillPanelController::cancel);
    connect(view_, &VariableFillSheetView::copyRequested, &controller_,
            [this] { controller_.copyRendered(); });
    if (follows) {
        // It says so and keeps its place, and the keyboard and the
        // activation stay where the user has them.
        view_->show();
        layout()->activate();
        adjustSize();
        VariableFillSheetView::keepOnScreen(*this);
        return;
    }
    // An agent's launch form comes up while the user may type elsewhere.
    const bool onItsOwn = controller_.isFilling();
    arming_->setRaised(onItsOwn ? ButtonArming::Raised::onItsOwn : ButtonArming::Raised::byTheUser);
    if (onItsOwn && waiting_)
        waiting_->comeUp(this, *arming_, WaitingWindows::Stance::ofItsOwn);
    host_ = sheetHost();
    if (host_) {
        host_->setWindowState(host_->windowState() & ~Qt::WindowMinimized);
        host_->show();
        host_->raise();
        if (!onItsOwn)
            host_->activateWindow();
    }
    layout()->activate();
    adjustSize();
    place();
    arming_->show();
    // Kept with the main window as its dialog while it is a sheet there.
    windowHandle()->setTransientParent(host_ ? host_->windowHandle() : nullptr);
    // The window manager may place a new window its own way on mapping.
    QTimer::singleShot(0, this, &VariableFillPanel::place);
}

QWidget* VariableFillPanel::sheetHost() const
{
    if (!controller_.placement().asSheet || !ownMainWindow_)
        return nullptr;
    QWidget* host = ownMainWindow_();
    return host && host->width() > 200 && host->height() > 200 ? host : nullptr;
}

void VariableFillPanel::place()
{
    const QSize frame = frameGeometry().size().expandedTo(size());
    if (host_) {
        const QRect area = host_->geometry();
        move(area.left() + (area.width() - frame.width()) / 2, area.top());
        return;
    }
    const auto& chosen = controller_.placement().screen;
    QScreen* screen = chosen ? QGuiApplication::screens().value(*chosen) : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(VariableFillPanelController::placePanel(screen->availableGeometry(), frame));
}

void VariableFillPanel::reject()
{
    controller_.cancel();
}

void VariableFillPanel::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        controller_.formLeft();
}

// Accepted: a refused close would also refuse the program's quit.
void VariableFillPanel::closeEvent(QCloseEvent* event)
{
    controller_.windowWillClose();
    event->accept();
}
