#include "panels/SearchPanelController.h"

#include "delivery/FocusReturn.h"
#include "panels/SearchPanel.h"
#include "panels/SearchPanelContentView.h"
#include "platform/DesktopApps.h"
#include "platform/Timers.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QTimer>

namespace {

QScreen* screenUnderMouse()
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace

SearchPanelController::SearchPanelController(Services services, Timing timing, QObject* parent)
    : QObject(parent), services_(std::move(services)), timing_(timing),
      model_(services_.snapshots, services_.recents, services_.timers, timing.model),
      presentingEnds_(services_.timers.delayedCall([this] { isPresenting_ = false; }))
{
}

SearchPanelController::~SearchPanelController()
{
    removeKeyMonitor();
    delete panel_;
}

bool SearchPanelController::isShown() const
{
    return panel_ && panel_->isVisible();
}

QPoint SearchPanelController::cardOrigin(const QRect& visible)
{
    const int top = visible.top() + qRound(visible.height() * 0.18);
    return {visible.left() + visible.width() / 2 - SearchPanelContentView::width / 2, top};
}

void SearchPanelController::toggle()
{
    if (isShown())
        hide();
    else
        show();
}

void SearchPanelController::show()
{
    model_.reset();
    model_.setActive(true);
    ensurePanel();
    // A fresh content view every time: fresh focus, the field empty.
    delete content_;
    content_ = new SearchPanelContentView(
        model_,
        [self = QPointer(this)](const FlatSnippet& flat) {
            if (self)
                self->commit(flat);
        },
        services_.translucentWindows, panel_);
    panel_->layout()->addWidget(content_);
    panel_->adjustSize();
    if (QScreen* screen = screenUnderMouse()) {
        const int margin = content_->margin();
        panel_->move(cardOrigin(screen->availableGeometry()) - QPoint(margin, margin));
    }
    installKeyMonitor();
    if (!panel_->isVisible())
        services_.focus.enter();
    isPresenting_ = true;
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    presentingEnds_->start(timing_.presenting);
}

void SearchPanelController::hide()
{
    hidePanel(Focus::giveBack);
}

void SearchPanelController::hidePanel(Focus focus)
{
    isPresenting_ = false;
    presentingEnds_->stop();
    model_.setActive(false);
    removeKeyMonitor();
    if (!panel_ || !panel_->isVisible())
        return;
    panel_->hide();
    services_.focus.leave(focus == Focus::giveBack);
}

void SearchPanelController::ensurePanel()
{
    if (panel_)
        return;
    panel_ = new SearchPanel(services_.translucentWindows);
    // Like a menu, the panel opens on whichever workspace the user is on;
    // where nobody can be asked, it stays on the one it opened on first.
    services_.desktop.showOnEveryWorkspace(panel_->winId());
    connect(panel_, &SearchPanel::focusLost, this, &SearchPanelController::panelLostFocus);
}

void SearchPanelController::installKeyMonitor()
{
    if (keyMonitor_)
        return;
    qApp->installEventFilter(this);
    keyMonitor_ = true;
}

void SearchPanelController::removeKeyMonitor()
{
    if (!keyMonitor_)
        return;
    qApp->removeEventFilter(this);
    keyMonitor_ = false;
}

bool SearchPanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isShown())
        return false;
    // Keys reach the panel's widgets only while it has the keyboard. A key
    // the panel takes is consumed where it first arrives; any other passes
    // on, and may come by again on its way to the parents.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != panel_)
        return false;
    return handleKeyDown(static_cast<QKeyEvent*>(event)->key());
}

bool SearchPanelController::handleKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        model_.commitSelection([self = QPointer(this)](const FlatSnippet& flat) {
            if (self)
                self->commit(flat);
        });
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Down:
        model_.moveSelectionDown();
        return true;
    case Qt::Key_Up:
        model_.moveSelectionUp();
        return true;
    default:
        return false;
    }
}

void SearchPanelController::commit(const FlatSnippet& flat)
{
    // The panel is gone before the copy starts; a fill form that the copy
    // opens takes the keyboard over, and gives it back when it goes.
    hidePanel(Focus::giveBack);
    services_.copy(flat.snippet);
}

void SearchPanelController::panelLostFocus()
{
    if (!isShown())
        return;
    if (isPresenting_) {
        QTimer::singleShot(0, this, [this] {
            if (isPresenting_ && isShown()) {
                panel_->raise();
                panel_->activateWindow();
            }
        });
        return;
    }
    hidePanel(Focus::keep);
}
