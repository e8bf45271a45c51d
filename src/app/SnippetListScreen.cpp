#include "app/SnippetListScreen.h"

#include "app/DetailIcons.h"
#include "app/SnippetCard.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/VariableRevertController.h"
#include "sidebar/SnippetDragMime.h"
#include "sidebar/SnippetDragPayload.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The scrolled column: it draws the lit insertion line in the gap above the
// targeted card or at the top of the append zone.
class CardColumn : public QWidget {
public:
    CardColumn(SnippetListScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const std::optional<SnippetListScreenModel::DropState>& state = screen_.model().dropState();
        if (!state)
            return;
        QRectF line;
        using Kind = SnippetListScreenModel::DropState::Kind;
        if (state->kind == Kind::targetingSnippet) {
            const SnippetCard* card = screen_.card(state->snippet);
            if (!card)
                return;
            const QRect g = card->geometry();
            line = QRectF(g.left() + 2, g.top() - 5.5 - 1.5, g.width() - 4, 3);
        } else if (state->kind == Kind::targetingAppend) {
            const QRect g = screen_.appendZone()->geometry();
            line = QRectF(SnippetListScreen::horizontalInset + 2, g.top() - 1.5,
                          width() - 2 * (SnippetListScreen::horizontalInset + 2), 3);
        } else {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        p.drawRoundedRect(line, 1.5, 1.5);
    }

private:
    SnippetListScreen& screen_;
};

// The transparent strip under the last card that takes drops to the end.
class AppendZone : public QWidget {
public:
    AppendZone(SnippetListScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen)
    {
        setAcceptDrops(true);
        setMinimumHeight(SnippetListScreen::appendZoneHeight);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!SnippetDragMime::canDecode(event->mimeData())) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        screen_.model().appendTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { screen_.model().appendTargeted(false); }
    void dropEvent(QDropEvent* event) override
    {
        screen_.model().appendTargeted(false);
        const std::optional<SnippetDragPayload> payload =
            SnippetDragMime::payload(event->mimeData());
        if (!payload) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        QPointer<SnippetListScreen> screen(&screen_);
        QTimer::singleShot(0, &screen_, [screen, payload = *payload] {
            if (screen)
                screen->model().handleAppendDrop(payload);
        });
    }

private:
    SnippetListScreen& screen_;
};

} // namespace

SnippetListScreen::SnippetListScreen(Services services, SnippetListScreenModel::Timing timing,
                                     QWidget* parent)
    : QWidget(parent), services_(services), model_(timing)
{
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll_);

    column_ = new CardColumn(*this, scroll_);
    column_->installEventFilter(this);
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    noListLabel_ = new QLabel(tr("Create your first list"), column_);
    QFont big = noListLabel_->font();
    big.setPixelSize(17);
    big.setWeight(QFont::DemiBold);
    noListLabel_->setFont(big);
    noListLabel_->setAlignment(Qt::AlignCenter);
    noListLabel_->setMinimumHeight(300);
    noListLabel_->setContentsMargins(0, topInset, 0, 0);
    noListLabel_->setForegroundRole(QPalette::PlaceholderText);
    columnLayout->addWidget(noListLabel_);

    emptyListLabel_ = new QLabel(tr("No blocks yet. Use the + button to add one."), column_);
    emptyListLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyListLabel_->setWordWrap(true);
    emptyListLabel_->setContentsMargins(horizontalInset, topInset + 24, horizontalInset, 0);
    emptyListLabel_->setForegroundRole(QPalette::PlaceholderText);
    columnLayout->addWidget(emptyListLabel_);

    auto* cardsBox = new QWidget(column_);
    cardsLayout_ = new QVBoxLayout(cardsBox);
    cardsLayout_->setContentsMargins(horizontalInset - 3, topInset - 3, horizontalInset - 3, 0);
    cardsLayout_->setSpacing(cardSpacing - 7); // the cards' shadow margins make up the rest
    columnLayout->addWidget(cardsBox);

    appendZone_ = new AppendZone(*this, column_);
    columnLayout->addWidget(appendZone_);
    columnLayout->addSpacing(20);
    columnLayout->addStretch(1);
    scroll_->setWidget(column_);

    model_.onMoveSnippet = [this](const QUuid& snippet, const QUuid& from, const QUuid& to,
                                  const std::optional<QUuid>& before) {
        emit moveSnippet(snippet, from, to, before);
    };
    connect(&model_, &SnippetListScreenModel::changed, this, &SnippetListScreen::refreshCards);
    connect(&model_, &SnippetListScreenModel::listChanged, this,
            [this] { services_.revertController.cancelAll(); });
    connect(&model_, &SnippetListScreenModel::scrollToCard, this, [this](const QUuid& id) {
        if (SnippetCard* c = card(id))
            scroll_->verticalScrollBar()->setValue(c->mapTo(column_, QPoint(0, 0)).y() - topInset);
    });
    connect(&services_.portMonitor, &AppPortMonitor::runningChanged, this,
            &SnippetListScreen::refreshCards);
    connect(&services_.portMonitor, &AppPortMonitor::startedOnChanged, this, [this] {
        refreshCards();
        updatePolling();
    });
    connect(&services_.revertController, &VariableRevertController::cardChanged, this,
            [this](const QUuid& id) {
                if (SnippetCard* c = card(id))
                    c->refresh();
            });
    rebuild();
}

SnippetListScreen::~SnippetListScreen()
{
    if (polledPorts_)
        services_.portMonitor.stopPolling();
}

ColorScheme SnippetListScreen::colorScheme() const
{
    return Appearance::current();
}

void SnippetListScreen::setSelectedPage(const std::optional<Prompt>& page)
{
    model_.setSelectedPage(page);
    rebuild();
    updatePolling();
}

void SnippetListScreen::setCanCreateSnippet(bool canCreate)
{
    canCreateSnippet_ = canCreate;
}

void SnippetListScreen::setCopiedCardID(const std::optional<QUuid>& card)
{
    if (card == copiedCardID_)
        return;
    copiedCardID_ = card;
    refreshCards();
}

void SnippetListScreen::setSuppressedCardID(const std::optional<QUuid>& card)
{
    if (card == suppressedCardID_)
        return;
    suppressedCardID_ = card;
    refreshCards();
}

QList<SnippetCard*> SnippetListScreen::cards() const
{
    QList<SnippetCard*> out;
    for (const QUuid& id : order_)
        out.append(cards_.value(id));
    return out;
}

QLabel* SnippetListScreen::emptyLabel() const
{
    if (noListLabel_->isVisibleTo(column_))
        return noListLabel_;
    if (emptyListLabel_->isVisibleTo(column_))
        return emptyListLabel_;
    return nullptr;
}

void SnippetListScreen::rebuild()
{
    const std::optional<Prompt>& page = model_.selectedPage();
    QList<QUuid> ids;
    if (page) {
        for (const Snippet& s : page->snippets)
            ids.append(s.id);
    }
    if (ids != order_) {
        QHash<QUuid, SnippetCard*> kept;
        for (const QUuid& id : ids) {
            if (SnippetCard* existing = cards_.take(id))
                kept.insert(id, existing);
        }
        for (SnippetCard* gone : std::as_const(cards_)) {
            cardsLayout_->removeWidget(gone);
            gone->release();
        }
        cards_ = kept;
        while (cardsLayout_->count() > 0)
            delete cardsLayout_->takeAt(0);
        for (const Snippet& s : page ? page->snippets : QList<Snippet>{}) {
            SnippetCard* c = cards_.value(s.id);
            if (!c) {
                c = new SnippetCard(*this, s, cardsLayout_->parentWidget());
                cards_.insert(s.id, c);
            }
            cardsLayout_->addWidget(c);
        }
        order_ = ids;
        // Cards moved under a still pointer get no enter or leave events.
        QTimer::singleShot(0, this, [this] {
            for (SnippetCard* c : std::as_const(cards_)) {
                const bool under =
                    c->isVisible() && c->rect().contains(c->mapFromGlobal(QCursor::pos()));
                model_.setHovered(c->snippet().id, under);
            }
        });
    }
    noListLabel_->setVisible(!page);
    emptyListLabel_->setVisible(page && page->snippets.isEmpty());
    cardsLayout_->parentWidget()->setVisible(page && !page->snippets.isEmpty());
    appendZone_->setVisible(page && !page->snippets.isEmpty());
    refreshCards();
}

void SnippetListScreen::refreshCards()
{
    const std::optional<Prompt>& page = model_.selectedPage();
    if (page) {
        for (const Snippet& s : page->snippets) {
            if (SnippetCard* c = cards_.value(s.id))
                c->refresh(s);
        }
    }
    column_->update();
}

void SnippetListScreen::updatePolling()
{
    if (!isVisible())
        return;
    const QSet<int> ports = model_.appRunPorts(services_.portMonitor);
    if (polledPorts_ == ports)
        return;
    polledPorts_ = ports;
    services_.portMonitor.runPolling(ports);
}

void SnippetListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updatePolling();
}

void SnippetListScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (polledPorts_) {
        services_.portMonitor.stopPolling();
        polledPorts_.reset();
    }
}

void SnippetListScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && model_.collapseExpandedCard()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SnippetListScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the column gives the list the keyboard, for Escape.
    if (watched == column_ && event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    return QWidget::eventFilter(watched, event);
}

QMenu* SnippetListScreen::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (model_.selectedPage() && canCreateSnippet_) {
        QAction* add = menu->addAction(
            DetailIcons::icon(QStringLiteral("plus"), palette().color(QPalette::WindowText)),
            tr("Add snippet"));
        connect(add, &QAction::triggered, this, &SnippetListScreen::showCreateSnippet);
    }
    return menu;
}

void SnippetListScreen::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
