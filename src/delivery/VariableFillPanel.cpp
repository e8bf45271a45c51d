#include "delivery/VariableFillPanel.h"

#include "delivery/VariableFillPanelController.h"
#include "delivery/VariableFillSheet.h"
#include "delivery/VariableFillSheetView.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

VariableFillPanel::VariableFillPanel(VariableFillPanelController& controller, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      controller_(controller)
{
    setWindowTitle(VariableFillSheet::title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(&controller_, &VariableFillPanelController::formChanged, this,
            &VariableFillPanel::update);
}

void VariableFillPanel::update()
{
    if (view_) {
        // A form may go inside a signal of its own view.
        view_->hide();
        view_->deleteLater();
    }
    const auto& snippet = controller_.formSnippet();
    if (!snippet) {
        hide();
        return;
    }
    view_ = new VariableFillSheetView(*snippet, controller_.model(), this);
    layout()->addWidget(view_);
    connect(view_, &VariableFillSheetView::cancelRequested, &controller_,
            &VariableFillPanelController::cancel);
    connect(view_, &VariableFillSheetView::copyRequested, &controller_,
            [this] { controller_.copyRendered(); });
    layout()->activate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    // The window manager may place a new window its own way on mapping.
    QTimer::singleShot(0, this, &VariableFillPanel::place);
}

void VariableFillPanel::place()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize frame = frameGeometry().size().expandedTo(size());
    move(VariableFillPanelController::placePanel(screen->availableGeometry(), frame));
}

void VariableFillPanel::reject()
{
    controller_.cancel();
}

void VariableFillPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    controller_.windowWillClose();
}
