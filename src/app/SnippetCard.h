// One snippet card of the list, as a thin widget: it draws the description
// line, the coloured preview with its line cap, fade and bottom control
// (expand chevron or "View N more lines"), and what its presentation says
// around them (toolbar, copy feedback, context menu, accessible name), with
// the eases between looks. It decides nothing: clicks, hover, presses, drops
// and chosen actions go out as signals carrying the snippet's identifier,
// and the list that made the card answers them. Held still for half a
// second, a press becomes a drag of the payload the list gave it.
#pragma once

#include "app/CardToolbarPlacement.h"
#include "app/SnippetCardPresentation.h"
#include "app/SnippetCardValues.h"
#include "editor/SnippetHighlightedPreviewView.h"
#include "library/Snippet.h"
#include "platform/ColorScheme.h"
#include "platform/Timers.h"
#include "sidebar/SnippetDragPayload.h"

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;

namespace SnippetDescriptionViews {
class CardSubtitle;
}

class Appearance;
class Clipboard;
class SharedHighlighter;
class SnippetCardMeasures;

class SnippetCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int holdDelay = 500; // ms before a press can become a drag
    // Room around the surface for its shadow; the list overlaps neighbours by it.
    static constexpr int shadowMargin = 3;

    // Lengths in milliseconds of the card's eases.
    struct Motion {
        int feedbackIn = 150;
        int feedbackOut = 450;
        int toolbarFade = 150;
        int hover = 120;
        int press = 80;
        int expand = 200;
    };

    // The preview renders on `highlighter` and copies a selection to `clipboard`;
    // toolbars are measured through the list's `measures`; a press is held
    // on `timers`.
    SnippetCard(SharedHighlighter& highlighter, Clipboard& clipboard, const Appearance& appearance,
                SnippetCardMeasures& measures, Timers& timers, QWidget* parent = nullptr);

    // The snippet with its line values and the preview's inputs.
    void setContent(const Snippet& snippet, const SnippetCardValues& values,
                    const SnippetHighlightedPreview::View::Inputs& preview);
    // Everything around the text, in the colours of `scheme`.
    void setPresentation(const SnippetCardPresentation& presentation, ColorScheme scheme);
    // What a drag of the card carries; none: the card can't be dragged.
    void setDragPayload(const std::optional<SnippetDragPayload>& payload) { payload_ = payload; }

    const Snippet& snippet() const { return snippet_; }
    const SnippetCardValues& values() const { return values_; }
    SnippetCardButtonStyle buttonStyle() const { return presentation_.style; }

    SnippetDescriptionViews::CardSubtitle* subtitle() const { return subtitle_; }
    SnippetHighlightedPreview::View* preview() const { return preview_; }
    QToolButton* bottomButton() const { return bottomButton_; }
    QWidget* toolbar() const { return toolbar_; }
    QLabel* feedbackLabel() const { return feedback_; }
    // While the feedback shows, it takes the clicks where it and the toolbar
    // it replaced stand, so that a second click of a double-click on a
    // toolbar button does nothing.
    QWidget* feedbackHitArea() const { return feedbackHitArea_; }
    // The toolbar's buttons in order (empty while it is hidden).
    QList<QAbstractButton*> toolbarButtons() const;
    QMenu* makeContextMenu(QWidget* parent);
    // The drag image, rendered again only when its key changes.
    QPixmap dragBadge();

    bool isDragging() const { return dragging_; }
    // Whether the preview's height still eases after an expand or collapse.
    bool isEasingHeight() const { return heightEase_.state() == QAbstractAnimation::Running; }

signals:
    void actionTriggered(const QUuid& snippetID, SnippetCardAction action);
    void launchTargetChosen(const QUuid& snippetID, const std::optional<LaunchTarget>& target);
    void clicked(const QUuid& snippetID, Qt::KeyboardModifiers modifiers);
    void hoverChanged(const QUuid& snippetID, bool hovered);
    void pressChanged(const QUuid& snippetID, bool pressed);
    void dropTargetChanged(const QUuid& snippetID, bool targeted);
    void payloadDropped(const QUuid& snippetID, const SnippetDragPayload& payload);
    void previewWidthChanged(double width);
    // A drag of this card has ended, wherever it was dropped.
    void dragFinished(const QUuid& snippetID);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Above the text when no toolbar strip stands there, and below it when
    // no bottom control does.
    static int plainTopMargin();
    static int plainBottomMargin();
    void applyValues(bool expandToggled, bool wasCapped);
    void applyChrome();
    // Makes the toolbar the presentation wants, as it says to.
    void showToolbar();
    void showFeedback(bool shown);
    // Eases the surface towards the look of the card's state now.
    void updateLook();
    SnippetCardButtonStyle::Look shownLook() const;
    void placeOverlays();
    // Keeps the text clear of the widest toolbar the card shows.
    void keepToolbarRoom();
    QSize toolbarSize(const QList<SnippetCardPresentation::Part>& parts);
    void resetDragState();
    void startDrag();
    QColor secondaryColor() const;

    const Appearance& appearance_;
    SnippetCardMeasures& measures_;
    Snippet snippet_;
    SnippetCardValues values_;
    bool hasContent_ = false;
    SnippetCardPresentation presentation_;
    bool hasPresentation_ = false;
    ColorScheme scheme_ = ColorScheme::Light;
    std::optional<SnippetDragPayload> payload_;
    const Motion motion_;

    SnippetDescriptionViews::CardSubtitle* subtitle_ = nullptr;
    SnippetHighlightedPreview::View* preview_ = nullptr;
    QToolButton* bottomButton_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QLabel* feedback_ = nullptr;
    QWidget* feedbackHitArea_ = nullptr;
    // What toolbar_ was made from: its content and the colours it was drawn in.
    std::optional<SnippetCardPresentation::Toolbar> shownToolbar_;
    QString toolbarColors_;
    // The toolbar the text's room at the trailing edge was measured for.
    std::optional<SnippetCardPresentation::Toolbar> roomMeasuredFor_;
    QSize toolbarRoom_;
    CardToolbarPlacement placement_;
    bool feedbackShown_ = false;

    SnippetCardButtonStyle lookFlags_; // the state lookTo_ was made for
    SnippetCardButtonStyle::Look lookFrom_;
    SnippetCardButtonStyle::Look lookTo_;
    bool lookReady_ = false;
    QVariantAnimation lookEase_;
    QVariantAnimation heightEase_; // of the preview, on expand and collapse

    std::unique_ptr<DelayedCall> holdTimer_;
    bool pressing_ = false;
    bool holdReady_ = false;
    bool dragStarted_ = false;
    bool dragging_ = false;
    QString badgeKey_;
    QPixmap badge_;
};
