/*
 * Builds the card and keeps it in step with the model. Typing goes to setQuery, the model's
 * signals come back to show or hide the rows and the label, and Return or a click ends in
 * commitSelected, which hands the highlighted snippet to the callback. The rows view keeps no copy
 * of the results: it measures, paints and hit-tests straight from the model. Both views hold the
 * model by reference, so it must outlive them.
 */
#include "panels/SearchPanelContentView.h"

#include "editor/PreviewStyling.h"
#include "panels/SearchPanelModel.h"
#include "text/TextUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The row measures are shared by sizing, painting and hit-testing, so a change here moves all
// three together.
constexpr int listPadding = 6;
constexpr int rowPaddingX = 10;
constexpr int rowPaddingY = 7;
constexpr int lineSpacing = 2;
constexpr int rowRadius = 7;

QFont sizedFont(const QFont& base, int pointSize)
{
    QFont font = base;
    font.setPointSize(pointSize);
    return font;
}

// The search symbol: a ring with a handle, in the secondary text colour.
class SearchSymbol : public QWidget {
public:
    explicit SearchSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(0.55);
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2, 2, 10, 10));
        painter.drawLine(QPointF(11, 11), QPointF(16, 16));
    }
};

} // namespace

SearchPanelContentView::SearchPanelContentView(SearchPanelModel& model,
                                               std::function<void(const FlatSnippet&)> onCommit,
                                               bool withShadow, QWidget* parent)
    : QWidget(parent), model_(model), onCommit_(std::move(onCommit)), withShadow_(withShadow)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin(), margin(), margin(), margin());
    outer->setSpacing(0);
    // The view follows its layout's size hint, so rows that come or go change its height without
    // an explicit resize.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* card = new QWidget(this);
    card->setFixedWidth(width);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addWidget(card);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    row->addWidget(new SearchSymbol(card));
    field_ = new QLineEdit(card);
    field_->setPlaceholderText(QStringLiteral("Search snippets…"));
    field_->setFrame(false);
    field_->setFont(sizedFont(font(), 18));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(field_);
    column->addLayout(row);

    divider_ = new QWidget(card);
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    QPalette dividerPalette = divider_->palette();
    QColor line = palette().color(QPalette::WindowText);
    // About 0.105, so the line shows at roughly a tenth of the text colour's strength.
    line.setAlphaF(0.3 * 0.35);
    dividerPalette.setColor(QPalette::Window, line);
    divider_->setPalette(dividerPalette);
    column->addWidget(divider_);

    results_ = new SearchPanelResultsView(model_, card);
    column->addWidget(results_);
    noMatches_ = new QLabel(QStringLiteral("No matches"), card);
    noMatches_->setFont(sizedFont(font(), 13));
    noMatches_->setForegroundRole(QPalette::PlaceholderText);
    noMatches_->setContentsMargins(16, 10, 16, 12);
    column->addWidget(noMatches_);

    // textEdited fires for the user's typing but not for setText, so the write-back below can't
    // loop into setQuery.
    connect(field_, &QLineEdit::textEdited, &model_, &SearchPanelModel::setQuery);
    connect(field_, &QLineEdit::returnPressed, this, &SearchPanelContentView::commitSelected);
    connect(&model_, &SearchPanelModel::queryChanged, this, [this] {
        // After typing the texts already match; setting the same text again would throw the cursor
        // to the end.
        if (field_->text() != model_.query())
            field_->setText(model_.query());
    });
    connect(&model_, &SearchPanelModel::resultsChanged, this,
            &SearchPanelContentView::resultsChanged);
    // A moved highlight changes no row's height, so a repaint is enough here.
    connect(&model_, &SearchPanelModel::selectedIndexChanged, results_,
            qOverload<>(&QWidget::update));
    connect(results_, &SearchPanelResultsView::rowClicked, this, [this](int index) {
        // The index must be set first, because commitSelected reads the highlighted row from the
        // model.
        model_.setSelectedIndex(index);
        commitSelected();
    });
    // The connections report later changes only, so the model's present text and rows are taken
    // over once by hand.
    field_->setText(model_.query());
    resultsChanged();
}

QRect SearchPanelContentView::cardRect() const
{
    // With a shadow the view is 500 wide and the card 460, starting at 20; without one the margin
    // is 0 and the card is the whole view.
    return rect().adjusted(margin(), margin(), -margin(), -margin());
}

void SearchPanelContentView::resultsChanged()
{
    // There are three states: rows, a query that found nothing, and neither, as with a blank query
    // and no recent snippets. The last leaves just the field in the card.
    const bool any = !model_.results().isEmpty();
    const bool nothing = model_.foundNothing();
    divider_->setVisible(any || nothing);
    results_->setVisible(any);
    noMatches_->setVisible(nothing);
    // The layout has to ask sizeHint again, as the rows may differ in number or height; the
    // repaint covers new rows of the same total size.
    results_->updateGeometry();
    results_->update();
}

void SearchPanelContentView::commitSelected()
{
    // `selected` holds its own copy, so the callback may change the model's results while it runs.
    if (const auto selected = model_.selectedResult())
        onCommit_(*selected);
}

void SearchPanelContentView::showEvent(QShowEvent* event)
{
    // The focus call below waits for the next turn of the event loop; with the field as its
    // context it is dropped if the view is deleted first.
    QWidget::showEvent(event);
    // Typing goes to the field at once.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

void SearchPanelContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!withShadow_) {
        // The window's own shape rounds the corners.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    // The size is enough to tell whether the image is stale, since the card's rectangle follows
    // from it.
    if (shadow_.size() != size())
        shadow_ = cardShadow(size(), cardRect());
    painter.drawImage(0, 0, shadow_);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(cardRect()), cornerRadius, cornerRadius);
    painter.fillPath(card, palette().color(QPalette::Window));
    painter.setPen(QPen(QColor(255, 255, 255, 26), 0.5));
    painter.drawPath(card);
}

QImage SearchPanelContentView::cardShadow(const QSize& size, const QRect& card)
{
    // Black at 30 % fading out over 14 points, 5 points below the card:
    // layers of growing rounded rectangles, each adding a little darkness.
    constexpr int radius = 14;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shadow reaches 5 + 14 = 19 points below the card, just inside the shadowMargin of 20. A
    // larger offset or radius needs a larger margin, or the view's edge cuts it off.
    const QRectF base = QRectF(card).translated(0, 5);
    for (int i = radius; i > 0; --i) {
        const double spread = double(i);
        const double weight = 1.0 - spread / (radius + 1);
        // The alpha is 5 at i = 7 and 17 at i = 1. Points near the card lie under more layers, and
        // stronger ones, so the darkness builds up towards it.
        painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.3 * weight * weight / 4)));
        // The corner radius grows with the spread, which keeps each layer's outline at an even
        // distance from the card.
        painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread),
                                cornerRadius + spread, cornerRadius + spread);
    }
    return image;
}

QString SearchPanelContentView::previewLine(const FlatSnippet& flat)
{
    // The cut comes before the Markdown markers are removed, so that step handles a short text
    // however long the snippet is.
    return SnippetHighlightedPreview::plainPreviewLine(lineStart(flat.collapsedText()));
}

QString SearchPanelContentView::lineStart(const QString& line)
{
    // A row shows far fewer characters than this, so measuring and
    // eliding more of a long text would only cost time.
    return text::leftUnits(line, 400);
}

QString SearchPanelContentView::descriptionLine(const FlatSnippet& flat)
{
    // A description of nothing but spaces becomes empty here, and both rowHeight and paintEvent
    // then leave its line out.
    return text::trimmed(flat.snippet.description);
}

SearchPanelResultsView::SearchPanelResultsView(SearchPanelModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Must use the same fonts and gaps as paintEvent. With line heights of 16 and 14, say, a row with
// a description is 14 + 16 + 2 + 14 = 46 high, and one without is 30.
int SearchPanelResultsView::rowHeight(int index) const
{
    const FlatSnippet& flat = model_.results().at(index);
    int height = 2 * rowPaddingY + QFontMetrics(sizedFont(font(), 13)).height();
    if (!SearchPanelContentView::descriptionLine(flat).isEmpty())
        height += lineSpacing + QFontMetrics(sizedFont(font(), 11)).height();
    return height;
}

QRect SearchPanelResultsView::rowRect(int index) const
{
    // Rows differ in height, so the top is the sum of those above: after rows of 46 and 30, row 2
    // starts at 6 + 46 + 30 = 82. The index must be that of an existing row.
    int top = listPadding;
    for (int i = 0; i < index; ++i)
        top += rowHeight(i);
    return QRect(listPadding, top, SearchPanelContentView::width - 2 * listPadding,
                 rowHeight(index));
}

QSize SearchPanelResultsView::sizeHint() const
{
    // Without rows this still gives 12, but resultsChanged hides the view then.
    int height = 2 * listPadding;
    for (int i = 0; i < model_.results().size(); ++i)
        height += rowHeight(i);
    return {SearchPanelContentView::width, height};
}

void SearchPanelResultsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont descriptionFont = sizedFont(font(), 11);
    const QFont previewFont = sizedFont(font(), 13);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);
    QColor secondary = primary;
    secondary.setAlphaF(0.6);
    for (int i = 0; i < model_.results().size(); ++i) {
        const FlatSnippet& flat = model_.results().at(i);
        const QRect row = rowRect(i);
        const bool selected = i == model_.selectedIndex();
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(row), rowRadius, rowRadius);
            painter.fillPath(path, accent);
        }
        const QRect inner = row.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
        // `top` moves down only past a description, so a preview without one starts right at the
        // row's upper padding.
        int top = inner.top();
        const QString description = SearchPanelContentView::descriptionLine(flat);
        if (!description.isEmpty()) {
            const QFontMetrics metrics(descriptionFont);
            painter.setFont(descriptionFont);
            painter.setPen(selected ? QColor(255, 255, 255, 179) : secondary);
            painter.drawText(QRect(inner.left(), top, inner.width(), metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(SearchPanelContentView::lineStart(description),
                                                Qt::ElideRight, inner.width()));
            top += metrics.height() + lineSpacing;
        }
        const QFontMetrics metrics(previewFont);
        painter.setFont(previewFont);
        painter.setPen(selected ? QColor(Qt::white) : primary);
        painter.drawText(QRect(inner.left(), top, inner.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(SearchPanelContentView::previewLine(flat),
                                            Qt::ElideRight, inner.width()));
    }
}

void SearchPanelResultsView::mousePressEvent(QMouseEvent* event)
{
    for (int i = 0; i < model_.results().size(); ++i) {
        // A press on the padding around the rows matches none and does nothing.
        if (rowRect(i).contains(event->position().toPoint())) {
            emit rowClicked(i);
            return;
        }
    }
}
