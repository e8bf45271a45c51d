// One snippet card of the list: the description line and the coloured
// preview with its line cap, fade and bottom control (expand chevron or
// "View N more lines"), the trailing toolbar (Edit, "Not reviewed", the
// launch chip or the app controls), the copy feedback, the context menu and
// the accessible name. A plain click uses the snippet; Ctrl and Shift clicks
// select. Held still for half a second, a press becomes a drag of the card.
#pragma once

#include "app/SnippetCardButtonStyle.h"
#include "app/SnippetCardValues.h"
#include "library/Snippet.h"

#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;
class SnippetListScreen;

namespace SnippetDescriptionViews {
class CardSubtitle;
}
namespace SnippetHighlightedPreview {
class View;
}

class SnippetCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int holdDelay = 500; // ms before a press can become a drag

    SnippetCard(SnippetListScreen& screen, const Snippet& snippet, QWidget* parent = nullptr);

    const Snippet& snippet() const { return snippet_; }
    const SnippetCardValues& values() const { return values_; }
    SnippetCardButtonStyle buttonStyle() const;
    // Reads the snippet and the screen's state again.
    void refresh(const Snippet& snippet);
    void refresh() { refresh(snippet_); }

    SnippetHighlightedPreview::View* preview() const { return preview_; }
    QToolButton* bottomButton() const { return bottomButton_; }
    QWidget* toolbar() const { return toolbar_; }
    QLabel* feedbackLabel() const { return feedback_; }
    // The toolbar's buttons in order (empty while it is hidden).
    QList<QAbstractButton*> toolbarButtons() const;
    QMenu* makeContextMenu(QWidget* parent);
    // The drag image, rendered again only when its key changes.
    QPixmap dragBadge();

    // A click as the card handles it after the press ended without a drag.
    void click(Qt::KeyboardModifiers modifiers);
    bool isDragging() const { return dragging_; }
    // The list no longer shows this card: deleted now, or when its drag ends.
    void release();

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
    void rebuildToolbar();
    void showFeedback(bool shown);
    // Eases the surface towards the look of the card's state now.
    void updateLook();
    SnippetCardButtonStyle::Look shownLook() const;
    void placeOverlays();
    void resetDragState();
    void startDrag();
    QColor secondaryColor() const;

    SnippetListScreen& screen_;
    Snippet snippet_;
    SnippetCardValues values_;
    bool valuesReady_ = false;
    QString valuesContent_;
    double valuesWidth_ = 0;
    SnippetDescriptionViews::CardSubtitle* subtitle_ = nullptr;
    SnippetHighlightedPreview::View* preview_ = nullptr;
    QToolButton* bottomButton_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QLabel* feedback_ = nullptr;
    QString toolbarKey_;
    bool toolbarHasEdit_ = false;
    bool feedbackShown_ = false;

    SnippetCardButtonStyle lookFlags_; // the state lookTo_ was made for
    SnippetCardButtonStyle::Look lookFrom_;
    SnippetCardButtonStyle::Look lookTo_;
    bool lookReady_ = false;
    QVariantAnimation lookEase_;
    QVariantAnimation heightEase_; // of the preview, on expand and collapse

    QTimer holdTimer_;
    bool pressing_ = false;
    bool holdReady_ = false;
    bool dragStarted_ = false;
    bool dragging_ = false;
    bool orphaned_ = false;
    QString badgeKey_;
    QPixmap badge_;
};
