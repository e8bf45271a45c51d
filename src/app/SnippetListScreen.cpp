/*
 * Shows a list of snippets as a scrolled column of card widgets, of which just those in or near
 * view are made. Row signals from the list model are gathered into rows_ and a few flags, and
 * rowsSettled works them off once, by a full rebuild or by touching the rows concerned.
 * layoutCards is where it all meets: it makes, measures, places and releases cards and sets the
 * scroll range. Heights begin as estimates and give way there to measured ones. Hover, selection,
 * expansion and drop state live in model_, whose changes come back as refreshes of the cards.
 */
#include "app/SnippetListScreen.h"

#include "app/DetailIcons.h"
#include "app/SnippetListAppendZone.h"
#include "app/SnippetListEmptyState.h"
#include "app/SnippetListInsertionLine.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/VariableRevertController.h"
#include "editor/SyntaxPaletteStore.h"
#include "platform/Appearance.h"
#include "sidebar/SnippetDragPayload.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Cards overlap by their shadow margins; this much lies between two widgets.
constexpr int widgetGap = SnippetListScreen::cardSpacing - 2 * SnippetCard::shadowMargin - 1;

} // namespace

SnippetListScreen::SnippetListScreen(SnippetListModel& rows, Services services,
                                     SnippetListScreenModel::Timing timing, QWidget* parent)
    : QAbstractScrollArea(parent), rowsModel_(rows), services_(services),
      model_(services.timers, timing),
      cards_({model_, services.portMonitor, services.revertController, services.palettes,
              services.highlighter, services.clipboard, services.appearance, services.timers})
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);

    emptyState_ = new SnippetListEmptyState(topInset, horizontalInset, viewport());
    appendZone_ = new SnippetListAppendZone(model_, viewport());

    model_.onMoveSnippet = [this](const QUuid& snippet, const QUuid& from, const QUuid& to,
                                  const std::optional<QUuid>& before) {
        emit moveSnippet(snippet, from, to, before);
    };
    // While rowsSettled hands model_ its page, rows_ may still be those of the former list, so a
    // refresh is held back.
    connect(&model_, &SnippetListScreenModel::changed, this, [this] {
        if (!rebuilding_)
            refreshCards();
    });
    connect(&model_, &SnippetListScreenModel::listChanged, this,
            [this] { services_.revertController.cancelAll(); });
    connect(&model_, &SnippetListScreenModel::scrollToCard, this, &SnippetListScreen::scrollToCard);
    connect(&services_.portMonitor, &AppPortMonitor::runningChanged, this,
            &SnippetListScreen::refreshCards);
    connect(&services_.portMonitor, &AppPortMonitor::startedOnChanged, this, [this] {
        refreshCards();
        updatePolling();
    });
    connect(&services_.revertController, &VariableRevertController::cardChanged, this,
            &SnippetListScreen::refreshCard);
    connect(&services_.palettes, &SyntaxPaletteStore::changed, this,
            &SnippetListScreen::refreshCards);

    // Once this is set, single row signals are passed over until rowsSettled, since the rebuild
    // reads the whole list again.
    const auto reset = [this] { rowsReset_ = true; };
    connect(&rowsModel_, &QAbstractItemModel::modelReset, this, reset);
    connect(&rowsModel_, &SnippetListModel::pageChanged, this, reset);
    connect(&rowsModel_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
    connect(&rowsModel_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
    connect(&rowsModel_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                rowsMoved(first, last, before);
            });
    // Edits are kept by id, which stays true if rows shift before they are worked off in
    // rowsSettled.
    connect(&rowsModel_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    editedRows_.insert(rowsModel_.snippetAt(row).id);
            });
    connect(&rowsModel_, &SnippetListModel::rowsSettled, this, &SnippetListScreen::rowsSettled);
    // A list the model shows already is taken whole; from then on its rows
    // are followed.
    rowsReset_ = rowsModel_.page().has_value();
    // No signal comes for a list that was there before the connections, so the first settling is
    // called by hand.
    rowsSettled();
}

// polledPorts_ has a value just while this screen's polling runs, so a screen that was hidden
// first does not stop it twice.
SnippetListScreen::~SnippetListScreen()
{
    if (polledPorts_)
        services_.portMonitor.stopPolling();
}

ColorScheme SnippetListScreen::colorScheme() const
{
    return services_.appearance.current();
}

// Works off what the row signals gathered during one change. The page goes to model_ first,
// because refreshing a card needs its selected page.
void SnippetListScreen::rowsSettled()
{
    rebuilding_ = true;
    model_.setSelectedPage(rowsModel_.page());
    rebuilding_ = false;
    // The three marks are taken and cleared in one step, so the next change starts with none.
    const QSet<QUuid> edited = std::exchange(editedRows_, {});
    const bool moved = std::exchange(rowsMoved_, false);
    // A rebuild covers the edits and moves too: setRows compares revisions and takes the order
    // from the list itself.
    if (std::exchange(rowsReset_, false)) {
        rebuild();
    } else {
        for (const QUuid& id : edited)
            rowEdited(id);
        if (moved) {
            computeTops();
            showEmptyState();
            layoutCards();
            // Cards moved under a still pointer get no enter or leave events.
            QTimer::singleShot(0, this, &SnippetListScreen::checkHoverUnderPointer);
        } else if (isVisible()) {
            // Without moves a hidden screen can wait, as showEvent lays the cards out.
            layoutCards();
        }
    }
    updatePolling();
}

// Mirrors an insertion with estimated heights. The tops stay as they were until rowsSettled places
// them, so several insertions in one change cost one placing.
void SnippetListScreen::rowsInserted(int first, int last)
{
    // A list shown anew is taken whole when its rows settle.
    if (rowsReset_)
        return;
    const SnippetListRows::EstimateMetrics metrics = estimateMetrics();
    std::vector<SnippetListRows::Row> made;
    made.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i) {
        const Snippet& snippet = rowsModel_.snippetAt(i);
        const bool expanded = model_.expandedCardID() == snippet.id;
        made.push_back({snippet.id, SnippetListRows::estimatedHeight(snippet, expanded, metrics),
                        false, rowsModel_.revisionOf(snippet.id), expanded});
    }
    rows_.insertRows(first, std::move(made));
    rowsMoved_ = true;
}

void SnippetListScreen::rowsRemoved(int first, int last)
{
    if (rowsReset_)
        return;
    // Their cards go with the next layout, which finds no row for them.
    rows_.removeRows(first, last);
    rowsMoved_ = true;
}

// `before` counts rows as they stood before the move, both in Qt's signal and in moveRows, so it
// is passed on unchanged: row 0 going below row 2 arrives as 3.
void SnippetListScreen::rowsMoved(int first, int last, int before)
{
    if (rowsReset_)
        return;
    rows_.moveRows(first, last, before);
    rowsMoved_ = true;
}

// Gives an edited row its new revision and a fresh estimate, which holds its place until the next
// layout measures the card. On a hidden screen a made card is noted as stale, and showEvent
// refreshes it.
void SnippetListScreen::rowEdited(const QUuid& id)
{
    const int index = rows_.indexOf(id);
    const Snippet* snippet = snippetAt(index);
    if (!snippet)
        return;
    SnippetListRows::Row& row = rows_[index];
    row.revision = rowsModel_.revisionOf(id);
    row.height = SnippetListRows::estimatedHeight(*snippet, row.expanded, estimateMetrics());
    row.measured = false;
    computeTops();
    if (isVisible())
        refreshCard(id);
    else if (cards_.contains(id))
        staleCards_.insert(id);
}

void SnippetListScreen::setCanCreateSnippet(bool canCreate)
{
    // This is read when the context menu is made, so no card needs a refresh.
    canCreateSnippet_ = canCreate;
}

void SnippetListScreen::setCopiedCardID(const std::optional<QUuid>& card)
{
    // A refresh goes through all the made cards, so an unchanged id ends here.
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

// Walks the rows rather than the card store, so the cards come in list order; rows without a made
// card are left out.
QList<SnippetCard*> SnippetListScreen::cards() const
{
    QList<SnippetCard*> out;
    for (int i = 0; i < rows_.count(); ++i) {
        if (SnippetCard* made = cards_.card(rows_[i].id))
            out.append(made);
    }
    return out;
}

SnippetCard* SnippetListScreen::card(const QUuid& id) const
{
    return cards_.card(id);
}

QLabel* SnippetListScreen::emptyLabel() const
{
    // isHidden asks about the label itself, where isVisible would also be false whenever the
    // screen is not shown.
    return emptyState_->isHidden() ? nullptr : emptyState_;
}

// Takes the result of indexOf as it is, since -1 gives null. The index is one of rows_ used on the
// list model, so the two must stand in the same order. The pointer leads into the model's own list
// and must not be kept across a change.
const Snippet* SnippetListScreen::snippetAt(int index) const
{
    if (index < 0 || index >= rowsModel_.rowCount())
        return nullptr;
    return &rowsModel_.snippetAt(index);
}

int SnippetListScreen::cardWidth() const
{
    // The scroll bar comes and goes with the content's height after a layout;
    // cards are made at the width they keep once it has, so that they are not
    // laid out twice.
    const int full = width() - 2 * frameWidth();
    const int spacing = style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
    const int bar = verticalScrollBar()->sizeHint().width() + std::max(0, spacing);
    // The bar's room is taken off by what the content needs, not by whether the bar shows: content
    // 900 high in a view of 600 loses it at once.
    const int view = contentHeight() > viewport()->height() ? full - bar : full;
    // Card widgets reach past the inset by their shadow margin on both sides, so that the visible
    // surfaces line up with it.
    return std::max(0, view - 2 * (horizontalInset - SnippetCard::shadowMargin));
}

int SnippetListScreen::contentHeight() const
{
    if (rows_.isEmpty())
        return 0;
    // The last row's end already includes the top inset, as placeRows starts from it.
    return rows_.bottom() + appendZoneHeight + bottomPadding;
}

SnippetListRows::EstimateMetrics SnippetListScreen::estimateMetrics() const
{
    QFont previewFont = font();
    previewFont.setPointSizeF(SnippetCardValues::previewFontSize);
    const QFontMetricsF preview(previewFont);
    // The values fill EstimateMetrics by position: subtitle line, preview line, character width,
    // card width. Three are doubles, so a swapped pair would still compile.
    return {QFontMetricsF(font()).height(), preview.lineSpacing() + 7, preview.averageCharWidth(),
            cardWidth()};
}

// Places widget tops, which lie a shadow margin above the card surfaces. It has to run after any
// change of a height or of the rows, because the content height, the scroll range and the card
// positions are read from these tops.
void SnippetListScreen::computeTops()
{
    rows_.placeRows(topInset - SnippetCard::shadowMargin, widgetGap);
}

// Takes the whole list anew. Rows whose revision and expansion are unchanged keep their heights,
// so a mere change of title does not throw measurements away.
void SnippetListScreen::rebuild()
{
    const std::optional<Prompt>& page = rowsModel_.page();
    const bool orderChanged = rows_.setRows(
        page ? page->snippets : QList<Snippet>(),
        [this](const QUuid& id) { return rowsModel_.revisionOf(id); },
        [this](const QUuid& id) { return model_.expandedCardID() == id; }, estimateMetrics());
    computeTops();
    showEmptyState();
    // The cards there are take their snippets first, so that they are
    // measured with what they will show.
    refreshCards();
    layoutCards();
    if (orderChanged) {
        // Cards moved under a still pointer get no enter or leave events.
        QTimer::singleShot(0, this, &SnippetListScreen::checkHoverUnderPointer);
    }
}

void SnippetListScreen::showEmptyState()
{
    const std::optional<Prompt>& page = rowsModel_.page();
    using Empty = SnippetListEmptyState::Kind;
    emptyState_->setKind(!page                      ? Empty::noList
                         : page->snippets.isEmpty() ? Empty::emptyList
                                                    : Empty::none);
    // The append zone shows exactly when the empty text does not.
    appendZone_->setVisible(page && !page->snippets.isEmpty());
}

void SnippetListScreen::refreshCards()
{
    for (const QUuid& id : cards_.ids())
        refreshCard(id);
    // The insertion line is drawn on the list itself.
    if (model_.dropState() != paintedDropState_) {
        // The state last painted is remembered, so the many refreshes that leave the drop target
        // alone cause no repaint of the list.
        paintedDropState_ = model_.dropState();
        viewport()->update();
    }
}

// Brings one made card up to date. Ids without a card or a row are passed over, which lets callers
// run it before the layout has made or released cards.
void SnippetListScreen::refreshCard(const QUuid& id)
{
    const int index = rows_.indexOf(id);
    const Snippet* snippet = snippetAt(index);
    if (!cards_.contains(id) || !snippet)
        return;
    SnippetListRows::Row& row = rows_[index];
    const bool expanded = model_.expandedCardID() == id;
    // The old height stays in place for now; the next layout asks the card for its new one.
    if (row.expanded != expanded) {
        row.expanded = expanded;
        row.measured = false;
    }
    cards_.refresh(*snippet, row.revision, {copiedCardID_, suppressedCardID_},
                   model_.selectedPage()->id);
}

// Makes a card in the viewport and wires it up. Expects that the id has no card yet, as
// layoutCards checks.
SnippetCard* SnippetListScreen::makeCard(const QUuid& id)
{
    SnippetCard* card = cards_.make(id, viewport());
    // The filter catches the card's layout requests, which is how a changed text or expansion
    // leads to a new layout.
    card->installEventFilter(this);
    connect(card, &SnippetCard::actionTriggered, this, &SnippetListScreen::cardAction);
    connect(card, &SnippetCard::launchTargetChosen, this, &SnippetListScreen::setLaunchTarget);
    connect(card, &SnippetCard::clicked, this, &SnippetListScreen::cardClicked);
    connect(card, &SnippetCard::hoverChanged, &model_, &SnippetListScreenModel::setHovered);
    connect(card, &SnippetCard::pressChanged, this, [this](const QUuid& pressedID, bool pressed) {
        // The list takes the keyboard, so that Escape collapses an expanded card.
        if (pressed)
            setFocus(Qt::MouseFocusReason);
        model_.setPressed(pressedID, pressed);
    });
    connect(card, &SnippetCard::dropTargetChanged, &model_, &SnippetListScreenModel::cardTargeted);
    connect(card, &SnippetCard::payloadDropped, this,
            [this](const QUuid& target, const SnippetDragPayload& payload) {
                // After the drag's own event handling: the move changes the list.
                QTimer::singleShot(
                    0, this, [this, target, payload] { model_.handleCardDrop(payload, target); });
            });
    connect(card, &SnippetCard::previewWidthChanged, &model_,
            &SnippetListScreenModel::updateCardContentWidth);
    // A dragged card that went out of view was kept back, so a layout after the drag can let it
    // go.
    connect(card, &SnippetCard::dragFinished, this, &SnippetListScreen::scheduleLayout);
    // The card is filled before it is returned, because layoutCards measures it right away.
    refreshCard(id);
    return card;
}

// Takes a card out of use. Its links are cut and it is hidden at once, but it is deleted from the
// event loop, so a card still in the middle of an event outlives that event.
void SnippetListScreen::release(const QUuid& id)
{
    SnippetCard* card = cards_.take(id);
    card->removeEventFilter(this);
    card->disconnect(this);
    card->disconnect(&model_);
    card->hide();
    card->deleteLater();
}

// Merges the requests of one event-loop turn into a single layout.
void SnippetListScreen::scheduleLayout()
{
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A layout that ran in the meantime has cleared the flag, and this one is dropped.
        if (layoutPending_)
            layoutCards();
    });
}

// Makes the cards in view, measures them and repeats while the heights differ from those assumed,
// since each correction can bring other rows into view. Then it releases cards far away and places
// the rest. Cards on screen are made regardless of `cardsNearViewToMake`; it limits the cards made
// in the margin around the view, and what is left over is made by later calls.
void SnippetListScreen::layoutCards(int cardsNearViewToMake)
{
    // Setting the scroll bar below comes back through scrollContentsBy, which calls this method
    // again.
    if (layingOut_)
        return;
    layingOut_ = true;
    layoutPending_ = false;
    QScrollBar* bar = verticalScrollBar();
    // Read once, since the width depends on the content height, which the passes change.
    const int width = cardWidth();
    if (width != laidOutWidth_) {
        // Heights measured at another width are only a guess now.
        rows_.forgetMeasurements();
        laidOutWidth_ = width;
    }
    const int viewHeight = viewport()->height();
    const auto updateRange = [&] {
        bar->setRange(0, std::max(0, contentHeight() - viewHeight));
        bar->setPageStep(viewHeight);
    };

    // The first card reaching into view keeps its place when cards above it
    // turn out taller or shorter than estimated.
    int anchor = rows_.isEmpty() ? -1 : rows_.rowAt(bar->value());
    // With the bar at 340 and the anchor's top at 300 the offset is 40. If cards above grow by 25,
    // the top becomes 325 and the bar goes to 365.
    const int anchorOffset = anchor >= 0 ? bar->value() - rows_.top(anchor) : 0;

    int first = 0;
    int last = 0;              // one past
    bool nearViewLeft = false; // cards near the view still to be made
    // The limit ends the loop even if the heights do not settle.
    for (int pass = 0; pass < 8; ++pass) {
        updateRange();
        const int from = bar->value() - realizedMargin;
        const int to = bar->value() + viewHeight + realizedMargin;
        // Near the top `from` is negative, and rowAt then gives the first row.
        first = rows_.isEmpty() ? 0 : rows_.rowAt(from);
        last = first;
        while (last < rows_.count() && rows_.top(last) < to)
            ++last;
        bool changed = false;
        nearViewLeft = false;
        for (int i = first; i < last; ++i) {
            SnippetListRows::Row& row = rows_[i];
            SnippetCard* card = this->card(row.id);
            if (!card) {
                // What is on screen is made now; what is near it, a card
                // at a time between frames.
                const int top = rows_.top(i);
                const bool onScreen =
                    top < bar->value() + viewHeight && top + row.height > bar->value();
                // A row passed over keeps its estimated height, and the flag asks for another
                // call.
                if (!onScreen && cardsNearViewToMake <= 0) {
                    nearViewLeft = true;
                    continue;
                }
                if (!onScreen)
                    --cardsNearViewToMake;
                card = makeCard(row.id);
            }
            int height = card->heightForWidth(width);
            // QWidget::heightForWidth gives -1 where a widget has no height that depends on its
            // width.
            if (height <= 0)
                height = card->sizeHint().height();
            row.measured = true;
            if (height != row.height) {
                row.height = height;
                changed = true;
            }
        }
        if (!changed)
            break;
        computeTops();
        // The first row's top does not depend on other heights, and a list scrolled to its very
        // top should stay there, so neither case is corrected.
        if (anchor > 0 && bar->value() > 0) {
            // The range has to grow first, or setValue would be clamped to the old maximum.
            updateRange();
            bar->setValue(rows_.top(anchor) + anchorOffset);
        }
    }

    // Cards far from view go, except one being dragged: its drag still runs.
    const QList<QUuid> madeIDs = cards_.ids();
    for (const QUuid& id : madeIDs) {
        // A snippet that left the list gives -1, which falls outside the range, so its card goes
        // as well.
        const int i = rows_.indexOf(id);
        if (i >= first && i < last)
            continue;
        if (SnippetCard* dragged = cards_.card(id); dragged->isDragging())
            dragged->hide();
        else
            release(id);
    }
    const int x = horizontalInset - SnippetCard::shadowMargin;
    const int scroll = bar->value();
    for (int i = first; i < last; ++i) {
        SnippetCard* card = this->card(rows_[i].id);
        // Rows near the view may still be waiting for their card.
        if (!card)
            continue;
        card->setGeometry(x, rows_.top(i) - scroll, width, rows_[i].height);
        if (card->isHidden())
            card->show();
    }

    const int viewWidth = viewport()->width();
    emptyState_->place(scroll, viewWidth);
    if (!rows_.isEmpty())
        appendZone_->setGeometry(0, rows_.bottom() - scroll, viewWidth, appendZoneHeight);
    // The last pass may have changed heights after its own update of the range.
    updateRange();
    layingOut_ = false;
    // One timer at a time carries on making cards, one in each turn of the event loop, until none
    // is left near the view.
    if (nearViewLeft && !nearViewPending_) {
        nearViewPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the layout, so that the layout can queue the next turn.
            nearViewPending_ = false;
            layoutCards(1);
        });
    }
}

// During a layout the call comes from the bar being corrected: the pixels stay where they are, the
// nested layoutCards returns at once, and the running one places the cards.
void SnippetListScreen::scrollContentsBy(int dx, int dy)
{
    // The cards move with what is already drawn; only the strip scrolled
    // into view is drawn anew.
    if (!layingOut_)
        viewport()->scroll(dx, dy);
    layoutCards();
    QTimer::singleShot(0, this, &SnippetListScreen::checkHoverUnderPointer);
}

void SnippetListScreen::scrollToCard(const QUuid& id)
{
    const int i = rows_.indexOf(id);
    if (i < 0)
        return;
    // The scroll bar clamps the value, so a card near the end may stop short of the top of the
    // view.
    verticalScrollBar()->setValue(rows_.top(i) - topInset);
}

// Tells model_ about each made card, hovered or not, so that the card that slid away from the
// pointer loses its hover as well.
void SnippetListScreen::checkHoverUnderPointer()
{
    for (const QUuid& id : cards_.ids()) {
        const SnippetCard* c = cards_.card(id);
        const bool under = c->isVisible() && c->rect().contains(c->mapFromGlobal(QCursor::pos()));
        model_.setHovered(id, under);
    }
}

void SnippetListScreen::cardAction(const QUuid& id, SnippetCardAction action)
{
    switch (action) {
    case SnippetCardAction::copy:
        emit copyBlock(id);
        break;
    // Editing and reading share one signal, told apart by its flag.
    case SnippetCardAction::edit:
        emit editSnippet(id, false);
        break;
    case SnippetCardAction::read:
        emit editSnippet(id, true);
        break;
    // Expansion is the model's own state, so it is changed here instead of being passed on as a
    // signal.
    case SnippetCardAction::toggleExpanded:
        model_.toggleExpanded(id);
        break;
    case SnippetCardAction::startApp:
        emit startApp(id);
        break;
    case SnippetCardAction::stopApp:
        emit stopApp(id);
        break;
    case SnippetCardAction::openApp:
        emit openApp(id);
        break;
    case SnippetCardAction::resetCounter:
        CardContent::resetNumberCounter(services_.preferences, id);
        break;
    case SnippetCardAction::moveToBin:
        emit deleteSnippet(id);
        break;
    }
}

void SnippetListScreen::cardClicked(const QUuid& id, Qt::KeyboardModifiers modifiers)
{
    // Control is tested first, so a click with both Control and Shift toggles the card instead of
    // extending the selection. A plain click copies.
    if (modifiers & Qt::ControlModifier) {
        model_.toggleSelection(id);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        model_.extendSelection(id);
        return;
    }
    emit copyBlock(id);
}

// Keeps the polled ports in line with the shown list. It does nothing while hidden, so callers
// need not check, and showEvent catches up.
void SnippetListScreen::updatePolling()
{
    if (!isVisible())
        return;
    const QSet<int> ports = model_.appRunPorts(services_.portMonitor);
    // An empty optional equals no set, so the first call after showing starts polling even when
    // the set of ports is empty.
    if (polledPorts_ == ports)
        return;
    polledPorts_ = ports;
    services_.portMonitor.runPolling(ports);
}

void SnippetListScreen::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Stale cards take their snippets before the layout, which would otherwise measure the old
    // text.
    for (const QUuid& id : std::exchange(staleCards_, {}))
        refreshCard(id);
    layoutCards();
    updatePolling();
}

void SnippetListScreen::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    if (polledPorts_) {
        services_.portMonitor.stopPolling();
        // Without this the next showEvent would find the same ports and leave polling stopped.
        polledPorts_.reset();
    }
}

void SnippetListScreen::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // layoutCards compares the card width itself, so a change of height alone keeps the
    // measurements.
    layoutCards();
}

void SnippetListScreen::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A switch between light and dark renders the cards for the new scheme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refreshCards();
}

void SnippetListScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape is used up only when a card did collapse; otherwise it goes on to the base class.
    if (event->key() == Qt::Key_Escape && model_.collapseExpandedCard()) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool SnippetListScreen::viewportEvent(QEvent* event)
{
    // A click on empty space gives the list the keyboard, for Escape.
    if (event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    return QAbstractScrollArea::viewportEvent(event);
}

bool SnippetListScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A card whose text or expansion changed asks for a new height.
    if (event->type() == QEvent::LayoutRequest && qobject_cast<SnippetCard*>(watched))
        scheduleLayout();
    // The request is just noted, not swallowed, so the card still handles it.
    return QAbstractScrollArea::eventFilter(watched, event);
}

void SnippetListScreen::paintEvent(QPaintEvent*)
{
    // The frame's fields go by position: scroll, card left, card width, list width, inset. Left
    // and width match those layoutCards gives the cards.
    const std::optional<QRectF> line = SnippetListInsertionLine::rect(
        model_.dropState(), rows_,
        {verticalScrollBar()->value(), horizontalInset - SnippetCard::shadowMargin, cardWidth(),
         viewport()->width(), horizontalInset});
    if (!line)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Highlight));
    // A radius of half the line's height of 3 rounds its ends fully.
    p.drawRoundedRect(*line, 1.5, 1.5);
}

// The menu may come back empty, when no list is selected or snippets cannot be created; the caller
// has to check.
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
    // An empty menu is never opened and so never closed, which is why it is deleted here.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // popup returns at once, so the menu has to outlive this call and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
