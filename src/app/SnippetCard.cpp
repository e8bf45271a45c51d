/*
 * Feeds a card from two sides: setContent brings the text and its line values, setPresentation
 * brings the toolbar, feedback, menu and style flags. Both measure before they place:
 * keepToolbarRoom works out the reserved room and placement_, and placeOverlays reads them to
 * position the widgets that float outside the layout. Hover is only reported outward and comes
 * back as a style flag in a later presentation, while a press is also kept in pressing_ and mixed
 * into the look by updateLook. A left press runs through holdTimer_, holdReady_ and dragStarted_
 * and ends as a click or a drag; resetDragState returns all of them to rest.
 */
#include "app/SnippetCard.h"

#include "app/DetailIcons.h"
#include "app/DragPreviewBadge.h"
#include "app/SnippetCardMeasures.h"
#include "app/SnippetCardToolbar.h"
#include "editor/SnippetDescriptionViews.h"
#include "platform/Appearance.h"
#include "sidebar/SnippetDragMime.h"
#include "sidebar/SnippetDragPayload.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int buttonPadding = 4;   // the card button's own vertical padding
constexpr int overlayTrailing = 4; // from the toolbar and feedback to the surface's edge
constexpr int toolbarGap = 6;      // between the text and the toolbar
// With a shadow margin of 3 this is 11 pixels from the widget's top, which is 8 below the painted
// surface's edge.
constexpr int toolbarTop = SnippetCard::shadowMargin + 8; // unless centred on a single line
// The bottom control stands this far above the surface's lower edge, in a
// strip of its own below the text, the same distance from the last line.
constexpr int bottomControlInset = 4;

// Eases the widget's opacity from where it stands to `to`, in place of a
// fade still running. Returns the running fade, or null when `ms` is 0 and
// the opacity was set at once. Fully opaque, the effect draws the widget
// directly.
QPropertyAnimation* fadeTo(QWidget* widget, double to, int ms)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // A new effect starts at the opposite end, so a first fade to 1 begins at 0 and a first
        // fade to 0 begins at 1. An effect already there keeps its present opacity instead.
        effect->setOpacity(1.0 - to);
        widget->setGraphicsEffect(effect);
    }
    for (QPropertyAnimation* running : effect->findChildren<QPropertyAnimation*>()) {
        // Connections go before the stop, so that a handler tied to the replaced fade, such as one
        // that hides the widget at its end, can't act on the new one.
        running->disconnect();
        running->stop();
    }
    if (ms <= 0) {
        effect->setOpacity(to);
        return nullptr;
    }
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(ms);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is given, so the animation takes the opacity of the moment: a fade
    // interrupted at 0.4 goes on from 0.4 without a jump.
    fade->setEndValue(to);
    // The animation deletes itself once it stops, so callers may connect to the returned pointer
    // right away but must not store it.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

} // namespace

SnippetCard::SnippetCard(SharedHighlighter& highlighter, Clipboard& clipboard,
                         const Appearance& appearance, SnippetCardMeasures& measures,
                         Timers& timers, QWidget* parent)
    : QWidget(parent), appearance_(appearance), measures_(measures),
      holdTimer_(timers.delayedCall([this] {
          // Runs when a press has lasted holdDelay. The override cursor is pushed on an
          // application-wide stack, so it needs exactly one restore; holdReady_ records that one
          // is due, and resetDragState or startDrag pays it.
          holdReady_ = true;
          QApplication::setOverrideCursor(Qt::ClosedHandCursor);
      }))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    const QMargins pad = SnippetCardButtonStyle::padding;
    layout->setContentsMargins(shadowMargin + pad.left(), plainTopMargin(),
                               shadowMargin + pad.right(), plainBottomMargin());
    layout->setSpacing(6);
    subtitle_ = new SnippetDescriptionViews::CardSubtitle(QString(), this);
    // The subtitle and the preview let the mouse through, so presses, moves and releases over the
    // text reach the card's own handlers.
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(subtitle_);
    preview_ = new SnippetHighlightedPreview::View(highlighter, clipboard, this);
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(preview_);

    bottomButton_ = new QToolButton(this);
    bottomButton_->setAutoRaise(true);
    bottomButton_->setFocusPolicy(Qt::NoFocus);
    bottomButton_->setCursor(Qt::PointingHandCursor);
    bottomButton_->hide();
    // values_ is read at the time of the click, so this single connection serves both kinds of
    // control, whichever applyChrome has set up last.
    connect(bottomButton_, &QToolButton::clicked, this, [this] {
        emit actionTriggered(snippet_.id,
                             values_.bottomControl == SnippetCardValues::BottomControl::moreLines
                                 ? SnippetCardAction::read
                                 : SnippetCardAction::toggleExpanded);
    });

    feedback_ = new QLabel(this);
    feedback_->setFont(SnippetCardToolbar::smallFont(11, QFont::DemiBold));
    feedback_->setTextFormat(Qt::PlainText);
    feedback_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Installs the opacity effect at 0 from the start, matching feedbackShown_ being false.
    fadeTo(feedback_, 0.0, 0);
    feedback_->hide();
    // Takes a click and keeps it from the card; it draws nothing.
    feedbackHitArea_ = new QWidget(this);
    // Without this attribute, a mouse event the plain widget doesn't handle would go on to its
    // parent, the card, and count as a press there.
    feedbackHitArea_->setAttribute(Qt::WA_NoMousePropagation);
    feedbackHitArea_->setCursor(Qt::ArrowCursor);
    feedbackHitArea_->hide();

    // The value is only a progress from 0 to 1, which shownLook uses to blend lookFrom_ into
    // lookTo_; each step just asks for a repaint.
    lookEase_.setStartValue(0.0);
    lookEase_.setEndValue(1.0);
    lookEase_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&lookEase_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    heightEase_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&heightEase_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& height) { preview_->setFixedHeight(height.toInt()); });
    connect(&heightEase_, &QVariantAnimation::finished, this, [this] {
        // The measured end may be off once the preview's colouring lands.
        preview_->setMinimumHeight(0);
        // setFixedHeight pinned both the minimum and the maximum on each step, so both have to be
        // released for the layout to size the preview again.
        preview_->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

QColor SnippetCard::secondaryColor() const
{
    // The alpha matters to the users of this colour: style sheets and the toolbar's colour key
    // write it as HexArgb, since the plain name would drop it.
    QColor c = palette().color(QPalette::WindowText);
    c.setAlphaF(0.6f);
    return c;
}

void SnippetCard::setContent(const Snippet& snippet, const SnippetCardValues& values,
                             const SnippetHighlightedPreview::View::Inputs& preview)
{
    // The list gives a card its content again on every change of the list's
    // state; only what changed is redone.
    const bool valuesChanged = !hasContent_ || !(values == values_);
    // The comparisons have to come before snippet_ and values_ are overwritten below. The first
    // call counts as changed throughout, but never as an expand toggle, so a new card doesn't ease
    // open.
    const bool descriptionChanged = !hasContent_ || snippet.description != snippet_.description;
    const bool expandToggled = hasContent_ && values_.expanded != values.expanded;
    const bool wasCapped = values_.capped;
    snippet_ = snippet;
    values_ = values;
    hasContent_ = true;
    if (descriptionChanged)
        subtitle_->setDescription(snippet_.description);
    preview_->setVisible(!snippet_.content.isEmpty());
    // Empty content hides the preview and leaves its former inputs in place; they are compared
    // again when content returns.
    if (!snippet_.content.isEmpty() && !(preview == preview_->inputs()))
        preview_->setInputs(preview);
    // Goes before applyValues, so that the end height of an expand is measured with the new notch
    // already set. Until a presentation has arrived there is no toolbar to measure for.
    if (hasPresentation_ && (valuesChanged || descriptionChanged))
        keepToolbarRoom();
    if (valuesChanged) {
        // The order counts: applyChrome sizes the bottom button and the margin under the text, and
        // placeOverlays then positions the button by that size.
        applyValues(expandToggled, wasCapped);
        applyChrome();
        placeOverlays();
        updateGeometry();
    }
}

void SnippetCard::applyValues(bool expandToggled, bool wasCapped)
{
    if (snippet_.content.isEmpty())
        return;
    // A card that isn't visible gets 0 here, which skips the ease and leaves the height to the
    // layout.
    const int expandMs = isVisible() ? motion_.expand : 0;
    // The preview's own line limit sets its height: whole lines, capped or not.
    if (expandToggled && wasCapped != values_.capped && expandMs > 0) {
        // Eases only when the toggle also changes whether the text is capped. The start is the
        // height of the moment, so toggling back halfway turns around from there.
        heightEase_.stop();
        heightEase_.setDuration(expandMs);
        heightEase_.setStartValue(preview_->height());
        heightEase_.setEndValue(preview_->heightForWidth(preview_->width()));
        heightEase_.start();
    }
    preview_->setFadesOut(values_.faded);
}

// The bottom control and the feedback label in the palette's colours.
void SnippetCard::applyChrome()
{
    const QColor secondary = secondaryColor();
    switch (values_.bottomControl) {
    case SnippetCardValues::BottomControl::none:
        bottomButton_->hide();
        break;
    case SnippetCardValues::BottomControl::expandChevron:
        bottomButton_->setText(QString());
        bottomButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bottomButton_->setIcon(DetailIcons::icon(values_.expanded ? QStringLiteral("chevron.up")
                                                                  : QStringLiteral("chevron.down"),
                                                 secondary));
        // The drawn chevron spans half its icon: at 20 pixels it is as wide
        // as the 10-point symbol.
        bottomButton_->setIconSize(QSize(20, 20));
        // Sets minimum and maximum alike. The same button also serves as the text pill, which
        // therefore lifts both limits again before it adjusts its size.
        bottomButton_->setFixedSize(26, 26);
        bottomButton_->setAccessibleName(values_.expanded ? tr("Collapse") : tr("Expand"));
        bottomButton_->show();
        break;
    case SnippetCardValues::BottomControl::moreLines:
        bottomButton_->setText(CardContent::moreLinesText(values_.hiddenLines));
        bottomButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Right-to-left layout puts the icon after the text, so the chevron stands at the trailing
        // end.
        bottomButton_->setLayoutDirection(Qt::RightToLeft);
        bottomButton_->setIcon(DetailIcons::icon(QStringLiteral("chevron.right"), secondary));
        bottomButton_->setIconSize(QSize(10, 10));
        bottomButton_->setFont(SnippetCardToolbar::smallFont(11, QFont::Normal));
        bottomButton_->setMinimumSize(0, 0);
        bottomButton_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        bottomButton_->setAccessibleName(bottomButton_->text());
        bottomButton_->adjustSize();
        bottomButton_->show();
        break;
    }
    // The pill's text keeps its padding; the chevron's 26-pixel square is
    // all icon.
    const bool chevron = values_.bottomControl == SnippetCardValues::BottomControl::expandChevron;
    bottomButton_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 0 %1px; "
                       "background: palette(window); color: %2; }")
            .arg(chevron ? 0 : 10)
            .arg(secondary.name(QColor::HexArgb)));
    feedback_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: palette(window); "
                                            "border-radius: 6px; padding: 6px 10px; }")
                                 .arg(secondary.name(QColor::HexArgb)));
    // Laid over the text, the control would hide the end of its last line.
    QMargins margins = layout()->contentsMargins();
    // With the 26-pixel chevron the second value is 3 + 1 + 4 + 26 + 4 = 38, and the larger of the
    // two wins. The test is isHidden and not isVisible, because on a card not yet on screen a
    // shown button is still not visible.
    margins.setBottom(bottomButton_->isHidden()
                          ? plainBottomMargin()
                          : std::max(plainBottomMargin(), shadowMargin + 1 + bottomControlInset +
                                                              bottomButton_->height() +
                                                              bottomControlInset));
    layout()->setContentsMargins(margins);
}

int SnippetCard::plainTopMargin()
{
    return shadowMargin + SnippetCardButtonStyle::padding.top() + buttonPadding;
}

// The extra pixel, absent at the top, matches paintEvent, which ends the surface one pixel higher
// at the bottom than the shadow margin alone would.
int SnippetCard::plainBottomMargin()
{
    return shadowMargin + 1 + SnippetCardButtonStyle::padding.bottom() + buttonPadding;
}

void SnippetCard::setPresentation(const SnippetCardPresentation& presentation, ColorScheme scheme)
{
    if (hasPresentation_ && presentation == presentation_ && scheme == scheme_)
        return;
    hasPresentation_ = true;
    presentation_ = presentation;
    scheme_ = scheme;
    const CardContent::Feedback& fb = presentation_.feedback;
    const QString feedbackText =
        (fb.symbol == QLatin1String("checkmark") ? QStringLiteral("\u2713 ")
                                                 : QStringLiteral("\u27A4 ")) +
        fb.text;
    // The text must be in place before keepToolbarRoom runs, as the label's size hint counts
    // towards the reserved room even while the label is hidden.
    if (feedback_->text() != feedbackText) {
        feedback_->setText(feedbackText);
        feedback_->adjustSize();
    }
    showFeedback(presentation_.feedbackShown);
    showToolbar();
    // Has to precede the placeOverlays below, which reads the placement_ and toolbarRoom_ set
    // here.
    keepToolbarRoom();
    setAccessibleName(presentation_.accessibleName);
    setAccessibleDescription(presentation_.accessibilityHint);
    placeOverlays();
    updateLook();
}

void SnippetCard::showFeedback(bool shown)
{
    if (shown == feedbackShown_)
        return;
    feedbackShown_ = shown;
    // The label takes the mouse only while the feedback is shown; during its fade out clicks
    // already pass through it to whatever lies below.
    feedback_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    feedbackHitArea_->setVisible(shown);
    if (shown)
        placeOverlays();
    // A card that is not on screen yet takes its state at once.
    const bool animate = isVisible();
    if (shown) {
        feedback_->show();
        fadeTo(feedback_, 1.0, animate ? motion_.feedbackIn : 0);
        return;
    }
    // Null means the opacity was set without a fade. No finished signal will come then, so the
    // label is hidden here.
    QPropertyAnimation* fade = fadeTo(feedback_, 0.0, animate ? motion_.feedbackOut : 0);
    if (!fade) {
        feedback_->hide();
        return;
    }
    connect(fade, &QPropertyAnimation::finished, feedback_, [this] {
        if (!feedbackShown_)
            feedback_->hide();
    });
}

SnippetCardButtonStyle::Look SnippetCard::shownLook() const
{
    // Once the ease has stopped, lookTo_ alone counts, so a change without an ease only needs the
    // ease stopped.
    if (lookEase_.state() != QAbstractAnimation::Running)
        return lookTo_;
    return SnippetCardButtonStyle::blend(lookFrom_, lookTo_, lookEase_.currentValue().toDouble());
}

void SnippetCard::updateLook()
{
    const SnippetCardButtonStyle flags = presentation_.style;
    // The style flags come from the presentation, the press from the card's own pressing_, so a
    // press shows without waiting for an answer from outside.
    const SnippetCardButtonStyle::Look target =
        flags.look(pressing_, scheme_, palette().color(QPalette::Highlight));
    if (lookReady_ && target == lookTo_)
        return;
    update();
    // Only a change of hover, press or the copied badge eases; anything else
    // (selection, scheme) shows at once.
    int ms = 0;
    // One length is picked by priority: a press beats a hover, which beats the copied badge. If
    // press and hover change together, the ease takes 80 ms and not 120. A pressed look is
    // recognised by its positive contentOffset.
    if (lookReady_ && isVisible()) {
        const auto pressedLook = [](const SnippetCardButtonStyle::Look& l) {
            return l.contentOffset > 0;
        };
        if (pressedLook(target) != pressedLook(lookTo_))
            ms = motion_.press;
        else if (flags.isHovered != lookFlags_.isHovered)
            ms = motion_.hover;
        else if (flags.isCopied != lookFlags_.isCopied)
            ms = flags.isCopied ? motion_.feedbackIn : motion_.feedbackOut;
    }
    // Must be taken before lookTo_ is replaced and before the ease is stopped, since shownLook
    // depends on both. A reversed hover thus starts from the colours on screen and not from the
    // full former look.
    lookFrom_ = lookReady_ ? shownLook() : target;
    lookTo_ = target;
    lookFlags_ = flags;
    lookReady_ = true;
    lookEase_.stop();
    if (ms > 0) {
        lookEase_.setDuration(ms);
        lookEase_.start();
    }
}

void SnippetCard::showToolbar()
{
    const std::optional<SnippetCardPresentation::Toolbar>& wanted = presentation_.toolbar;
    const QColor secondary = secondaryColor();
    // A new scheme draws the chips again in its colours.
    const QString colors =
        secondary.name(QColor::HexArgb) + palette().color(QPalette::Window).name();
    // Compares what toolbar_ was made from with what is wanted now, and answers whether to remake
    // it and which parts fade.
    const SnippetCardPresentation::ToolbarChange change =
        SnippetCardPresentation::toolbarChange(shownToolbar_, wanted, colors != toolbarColors_);
    if (!change.remake)
        return;
    const int fadeMs = isVisible() ? motion_.toolbarFade : 0;
    shownToolbar_ = wanted;
    toolbarColors_ = colors;
    // toolbar_ is cleared at once, so the old widget is no longer placed or listed while it fades
    // out; it lives on as a child until deleteLater takes it.
    if (QWidget* old = std::exchange(toolbar_, nullptr)) {
        // Its own button may be the one whose click led here, so it goes
        // later; swapped at once when only its content changes.
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPropertyAnimation* fade = change.fadeOut ? fadeTo(old, 0.0, fadeMs) : nullptr;
        if (fade) {
            connect(fade, &QPropertyAnimation::finished, old, &QObject::deleteLater);
        } else {
            old->hide();
            old->deleteLater();
        }
    }
    if (!wanted)
        return;

    auto* toolbar =
        new SnippetCardToolbar(SnippetCardPresentation::toolbarParts(*wanted), secondary, this);
    const QUuid id = snippet_.id;
    connect(toolbar, &SnippetCardToolbar::actionTriggered, this,
            [this, id](SnippetCardAction action) { emit actionTriggered(id, action); });
    connect(toolbar, &SnippetCardToolbar::launchTargetChosen, this,
            [this, id](const std::optional<LaunchTarget>& target) {
                emit launchTargetChosen(id, target);
            });
    // The Edit chip can fade in alone, inside a toolbar that is itself shown at full opacity.
    if (change.editFadesIn && toolbar->editChip())
        fadeTo(toolbar->editChip(), 1.0, fadeMs);
    toolbar_ = toolbar;
    toolbar_->adjustSize();
    if (change.fadeIn)
        fadeTo(toolbar_, 1.0, fadeMs);
    toolbar_->show();
}

QList<QAbstractButton*> SnippetCard::toolbarButtons() const
{
    // Asks toolbar_ alone, so a toolbar still fading out adds no buttons.
    if (!toolbar_)
        return {};
    return toolbar_->findChildren<QAbstractButton*>();
}

QSize SnippetCard::toolbarSize(const QList<SnippetCardPresentation::Part>& parts)
{
    // Each kind is measured once, on a hidden toolbar made only for it: the
    // one a card shows may lack the Edit chip or be absent.
    QString key = font().key();
    // The key holds the font and each part's and control's kind, title and symbol. Anything new
    // that affects a toolbar's size has to be added, or two different toolbars would share one
    // measured size.
    for (const SnippetCardPresentation::Part& part : parts) {
        key += QChar(u'0' + int(part.kind));
        for (const SnippetCardPresentation::Control& control : part.controls)
            key += QChar(u'0' + int(control.kind)) + control.title + u'\t' + control.symbol + u'\n';
    }
    return measures_.toolbarSize(key, [&] {
        // A child of the card, so that it inherits the card's font; being a local, it is gone
        // again once its size hint has been read.
        const SnippetCardToolbar probe(parts, secondaryColor(), this);
        return probe.sizeHint();
    });
}

void SnippetCard::keepToolbarRoom()
{
    // Measures the toolbar of the hovered state even when none is shown, so that the text is
    // already clear when the pointer brings it in.
    if (roomMeasuredFor_ != presentation_.hoveredToolbar) {
        roomMeasuredFor_ = presentation_.hoveredToolbar;
        toolbarRoom_ = toolbarSize(SnippetCardPresentation::toolbarParts(*roomMeasuredFor_));
    }
    // The copy feedback takes the toolbar's place for a few seconds: the
    // room fits the larger of the two, so that the text never moves.
    const QSize room = toolbarRoom_.expandedTo(feedback_->sizeHint());
    // How far the strip reaches in from the text's trailing edge, and down
    // into the preview from its top.
    const int inset =
        room.width() + toolbarGap + overlayTrailing - SnippetCardButtonStyle::padding.right();
    // Part of the strip lies over the trailing padding, where no text stands, so that is taken
    // off: a room 100 wide gives 100 + 6 + 4 = 110 less the right padding.
    placement_ = CardToolbarPlacement::make(values_.contentWidth, inset);
    QMargins margins = layout()->contentsMargins();
    margins.setTop(placement_.above ? toolbarTop + room.height() + toolbarGap : plainTopMargin());
    layout()->setContentsMargins(margins);
    subtitle_->setTrailingRoom(placement_.inset);
    if (placement_.above) {
        // A strip above the text needs no cut in it: the top margin has grown instead, to 11 + 24
        // + 6 = 41 for a room 24 high.
        preview_->setTrailingNotch(QSize());
        return;
    }
    if (values_.singleLine) {
        // Centred on the card, the toolbar may stand beside any of its lines.
        preview_->setTrailingNotch(QSize(inset, 0));
        return;
    }
    int previewTop = layout()->contentsMargins().top();
    if (!subtitle_->isHidden())
        previewTop += subtitle_->sizeHint().height() + layout()->spacing();
    // The distance from the preview's top to the strip's lower end with its gap. A room 24 high
    // ends at 41: a preview starting at 30 gets a notch 11 deep, one starting at 45 gives -4 and
    // so none.
    const int depth = toolbarTop + room.height() + toolbarGap - previewTop;
    preview_->setTrailingNotch(depth > 0 ? QSize(inset, depth) : QSize());
}

void SnippetCard::placeOverlays()
{
    const int right = width() - shadowMargin - overlayTrailing;
    auto place = [&](QWidget* w) {
        if (!w)
            return;
        w->adjustSize();
        // Centring uses the card's present height, so resizeEvent has to place again: a toolbar 24
        // high in a card 60 high stands at 18.
        const int y =
            values_.singleLine && !placement_.above ? (height() - w->height()) / 2 : toolbarTop;
        w->move(right - w->width(), y);
        w->raise();
    };
    place(toolbar_);
    // Placed after the toolbar and so raised above it.
    place(feedback_);
    if (feedbackShown_) {
        // Where the toolbar stood as much as where the feedback stands.
        const QSize room = toolbarRoom_.expandedTo(feedback_->size());
        const int y =
            values_.singleLine && !placement_.above ? (height() - room.height()) / 2 : toolbarTop;
        feedbackHitArea_->setGeometry(right - room.width(), y, room.width(), room.height());
        feedbackHitArea_->raise();
    }
    if (!bottomButton_->isHidden()) {
        bottomButton_->adjustSize();
        if (values_.bottomControl == SnippetCardValues::BottomControl::expandChevron)
            bottomButton_->resize(26, 26);
        // In a card 100 high, a 26-pixel button stands at 100 - 3 - 1 - 4 - 26 = 66. With the
        // bottom margin of 38 from applyChrome the text ends at 62, which leaves the 4 pixels
        // between them.
        bottomButton_->move(right - bottomButton_->width(), height() - shadowMargin - 1 -
                                                                bottomControlInset -
                                                                bottomButton_->height());
        bottomButton_->raise();
    }
}

void SnippetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF surface =
        QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin - 1);
    // Paints shownLook and not lookTo_, so each repaint during an ease draws the blend of that
    // moment.
    SnippetCardButtonStyle::paint(painter, surface, shownLook(), palette());
}

void SnippetCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The chips, buttons and badge carry colours of the scheme they were
    // made in.
    if (hasContent_ && (event->type() == QEvent::PaletteChange ||
                        event->type() == QEvent::ApplicationPaletteChange)) {
        applyChrome();
        showToolbar();
        // The toolbar itself is unchanged, so without the reset keepToolbarRoom would keep its old
        // room and not ask for the size again.
        roomMeasuredFor_.reset();
        keepToolbarRoom();
        placeOverlays();
        updateLook();
    }
}

void SnippetCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
    // The width goes out only while the preview takes part in the layout; with empty content it is
    // hidden and reports nothing.
    if (!preview_->isHidden())
        emit previewWidthChanged(preview_->width());
}

void SnippetCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit hoverChanged(snippet_.id, true);
}

void SnippetCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit hoverChanged(snippet_.id, false);
}

void SnippetCard::resetDragState()
{
    holdTimer_->stop();
    // Restores only a cursor the hold has pushed; an extra call would take away an override set
    // elsewhere in the application. This also makes a repeated reset harmless.
    if (holdReady_)
        QApplication::restoreOverrideCursor();
    holdReady_ = false;
    dragStarted_ = false;
    pressing_ = false;
}

void SnippetCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Clears what an earlier press may have left, such as one whose release never reached the
    // card, before the new hold starts.
    resetDragState();
    pressing_ = true;
    holdTimer_->start(holdDelay);
    emit pressChanged(snippet_.id, true);
    updateLook();
}

void SnippetCard::mouseMoveEvent(QMouseEvent* event)
{
    // A move before the hold is over neither starts a drag nor cancels the wait. The hold alone
    // starts nothing either: without a move, even a long press ends as a click.
    if (!pressing_ || !holdReady_ || dragStarted_ || !(event->buttons() & Qt::LeftButton))
        return;
    startDrag();
}

QPixmap SnippetCard::dragBadge()
{
    // Drawn in the scheme of the moment the drag starts.
    const QString& title = presentation_.accessibleName;
    // Taken from appearance_ and not from scheme_, which stands as the last presentation left it.
    // The scheme is part of the key, so a switch renders the badge anew.
    const ColorScheme scheme = appearance_.current();
    const QString key = DragPreviewBadge::cacheKey(QStringLiteral("doc.text"), title, scheme);
    if (key != badgeKey_ || badge_.isNull()) {
        badgeKey_ = key;
        badge_ = DragPreviewBadge::render(QStringLiteral("doc.text"), title, scheme);
    }
    return badge_;
}

void SnippetCard::startDrag()
{
    // Without a payload the state stays untouched, so the press can still end as a click.
    if (!payload_)
        return;
    // Copied because exec runs an event loop, in which setContent may replace snippet_;
    // dragFinished then still names the card's snippet at the start of the drag.
    const QUuid id = snippet_.id;
    dragStarted_ = true;
    holdTimer_->stop();
    QApplication::restoreOverrideCursor();
    // The cursor was restored just above, so the flag is cleared to keep resetDragState from
    // restoring a second time after the drag.
    holdReady_ = false;
    // Press and hover are reported as over before the drag begins, since exec returns only once it
    // has ended.
    emit pressChanged(id, false);
    emit hoverChanged(id, false);

    auto* drag = new QDrag(this);
    drag->setMimeData(SnippetDragMime::mimeData(*payload_));
    drag->setPixmap(dragBadge());
    drag->setHotSpot(QPoint(0, 0));
    dragging_ = true;
    // Blocks until the drop or a cancel, and isDragging is true just for that time. The drag owns
    // its mime data, and Qt deletes the drag object itself.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dragging_ = false;
    resetDragState();
    updateLook();
    emit dragFinished(id);
}

void SnippetCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressing_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Read before resetDragState clears it. A release that arrives after a finished drag finds
    // pressing_ false and has already gone to the base class.
    const bool wasDragged = dragStarted_;
    resetDragState();
    emit pressChanged(snippet_.id, false);
    updateLook();
    // A press that ended without a drag is a click.
    if (!wasDragged && rect().contains(event->position().toPoint()))
        emit clicked(snippet_.id, event->modifiers());
}

QMenu* SnippetCard::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QColor color = palette().color(QPalette::WindowText);
    // The identifier is copied into each action's handler, so an open menu acts on the snippet it
    // was made for, even if the card is given another meanwhile.
    const QUuid id = snippet_.id;
    for (const SnippetCardPresentation::MenuItem& item : presentation_.menu) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(DetailIcons::icon(item.symbol, color), item.title);
        connect(action, &QAction::triggered, this,
                [this, id, chosen = item.action] { emit actionTriggered(id, chosen); });
    }
    return menu;
}

void SnippetCard::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup returns at once and leaves the menu open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void SnippetCard::dragEnterEvent(QDragEnterEvent* event)
{
    if (!SnippetDragMime::canDecode(event->mimeData())) {
        event->ignore();
        return;
    }
    // Matches startDrag, which offers a move and nothing else.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Paired with a false from dragLeaveEvent or dropEvent; a refused drag reports neither a
    // target nor, here, anything else.
    emit dropTargetChanged(snippet_.id, true);
}

void SnippetCard::dragLeaveEvent(QDragLeaveEvent* event)
{
    QWidget::dragLeaveEvent(event);
    emit dropTargetChanged(snippet_.id, false);
}

void SnippetCard::dropEvent(QDropEvent* event)
{
    const QUuid id = snippet_.id;
    // Qt sends no leave event after a drop, so the target state ends here, before decoding, and
    // also when the payload turns out unreadable.
    emit dropTargetChanged(id, false);
    const std::optional<SnippetDragPayload> payload = SnippetDragMime::payload(event->mimeData());
    if (!payload) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit payloadDropped(id, *payload);
}
