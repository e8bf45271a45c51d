/*
 * Draws the completion list as a focusless window around a VariableAutocompleteModel. New
 * suggestions go into the model, and the scroll area's content is then rebuilt from its sections,
 * one painted row widget per suggestion. Keys and clicks both end in the model, whose handlers
 * pass the choice or dismissal on to the owner's callbacks. Rows are found by suggestion index,
 * not by their place on screen, so rows_ and the model's suggestions must be replaced together.
 */
#include "editor/VariableAutocompletePanel.h"
#include "platform/Appearance.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// One suggestion: a kind-coloured mark, the title and up to four lines of description.
class SuggestionRow : public QWidget {
public:
    SuggestionRow(const AutocompleteSuggestion& suggestion, std::function<void()> onTap,
                  QWidget* parent)
        : QWidget(parent), suggestion_(suggestion), onTap_(std::move(onTap))
    {
        // The fixed vertical policy makes the layout give each row exactly its sizeHint height,
        // which depends on the description's length.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(suggestion.title);
    }

    void setSelected(bool selected)
    {
        // refreshSelection calls this on every row, so the check limits repainting to the rows
        // whose state changed.
        if (selected_ != selected) {
            selected_ = selected;
            update();
        }
    }

    QSize sizeHint() const override
    {
        const int width = VariableAutocompleteModel::panelWidth;
        // These paddings must match the offsets used in paintEvent and descriptionRect: 8 above
        // the title, 2 between the texts and 8 below.
        return {width, 8 + titleHeight() + 2 + descriptionRect(width).height() + 8};
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        // Acts on the press, not the release. The callback may rebuild the whole list, so nothing
        // of this row is used after it.
        if (onTap_)
            onTap_();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 6, 6);
            painter.fillPath(path, palette().color(QPalette::Highlight));
        }
        const QColor primary = selected_ ? Qt::white : palette().color(QPalette::WindowText);
        QColor secondary = primary;
        secondary.setAlphaF(selected_ ? 0.7 : 0.6);

        painter.setPen(Qt::NoPen);
        painter.setBrush(selected_ ? QColor(Qt::white) : kindColor());
        // Centres the 8 pixel dot in a 22 pixel column that starts at 12: 7 + 8 + 7 = 22.
        painter.drawEllipse(QRectF(12 + 7, 8 + 7, 8, 8));

        painter.setPen(primary);
        painter.setFont(titleFont());
        const int textLeft = 12 + 22 + 10;
        painter.drawText(
            QRect(textLeft, 8, width() - textLeft - 12, titleHeight()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(titleFont())
                .elidedText(suggestion_.title, Qt::ElideRight, width() - textLeft - 12));
        painter.setPen(secondary);
        painter.setFont(descriptionFont());
        // The flags leave clipping on, so lines beyond the height descriptionRect allows are cut
        // off.
        painter.drawText(descriptionRect(width()), Qt::AlignLeft | Qt::TextWordWrap,
                         suggestion_.description);
    }

private:
    QFont titleFont() const
    {
        QFont font = this->font();
        font.setPointSizeF(Appearance::qtPointSize(13));
        if (suggestion_.kind == SuggestionKind::system ||
            suggestion_.kind == SuggestionKind::custom)
            font.setFamilies({QStringLiteral("monospace")});
        return font;
    }
    QFont descriptionFont() const
    {
        QFont font = this->font();
        font.setPointSizeF(Appearance::qtPointSize(11));
        return font;
    }
    int titleHeight() const { return QFontMetrics(titleFont()).height(); }
    QRect descriptionRect(int width) const
    {
        const int left = 12 + 22 + 10;
        const QFontMetrics metrics(descriptionFont());
        // At the panel's full width this leaves 440 - 44 - 12 = 384 pixels for text. The lower
        // bound keeps the width positive when the widget is very narrow.
        const int available = std::max(1, width - left - 12);
        const int full = suggestion_.description.isEmpty()
                             ? 0
                             : metrics
                                   .boundingRect(QRect(0, 0, available, 10000), Qt::TextWordWrap,
                                                 suggestion_.description)
                                   .height();
        // A description that wraps to six lines is held to four line spacings, while a shorter one
        // takes only the height it needs. The row's size and its painting both use this rectangle,
        // so they follow the same limit.
        return {left, 8 + titleHeight() + 2, available, std::min(full, 4 * metrics.lineSpacing())};
    }
    QColor kindColor() const
    {
        switch (suggestion_.kind) {
        case SuggestionKind::system:
            return palette().color(QPalette::PlaceholderText);
        case SuggestionKind::createNew:
            return QColor(0x34, 0xC7, 0x59);
        case SuggestionKind::custom:
        case SuggestionKind::inputType:
            return QColor(0x0A, 0x84, 0xFF);
        }
        return {};
    }

    AutocompleteSuggestion suggestion_;
    std::function<void()> onTap_;
    bool selected_ = false;
};

// The colour is read from the parent's palette once, when the line is made. A later palette change
// reaches it only if the line is built again.
QFrame* divider(QWidget* parent, double opacity)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    QColor color = parent->palette().color(QPalette::WindowText);
    color.setAlphaF(opacity);
    // HexArgb keeps the alpha in the colour's name; the default format would drop it and draw the
    // line opaque.
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name(QColor::HexArgb)));
    return line;
}

} // namespace

VariableAutocompletePanel::VariableAutocompletePanel(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Showing the panel must not activate it, because the editor has to keep the focus and forward
    // its keys to handleKeyDown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    listArea_ = new QScrollArea(this);
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the content follow the viewport's width, so rows fill the list and narrow when the
    // scroll bar appears.
    listArea_->setWidgetResizable(true);
    listArea_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(listArea_);
    layout->addWidget(divider(this, 0.3));

    auto* footer = new QWidget(this);
    // panelHeight counts this footer height and one pixel for the divider above, so a change to
    // either must be made in both places.
    footer->setFixedHeight(VariableAutocompleteModel::footerHeight);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 8, 12, 8);
    footerLayout->setSpacing(2);
    for (const QString& hint : {QStringLiteral("type [[ to pick an input type"),
                                QStringLiteral("type | to add a filter")}) {
        auto* label = new QLabel(hint, footer);
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPointSizeF(Appearance::qtPointSize(11));
        label->setFont(font);
        label->setForegroundRole(QPalette::PlaceholderText);
        footerLayout->addWidget(label);
    }
    layout->addWidget(footer);

    // The owner's callback is looked up when a row is chosen, not now, so onSelect and onDismiss
    // can be set or replaced after construction.
    model_.onSelectSuggestion = [this](const AutocompleteSuggestion& suggestion) {
        if (onSelect)
            onSelect(suggestion);
    };
    model_.onDismiss = [this] {
        if (onDismiss)
            onDismiss();
    };
    refreshContent();
}

void VariableAutocompletePanel::updateSuggestions(const QList<AutocompleteSuggestion>& suggestions,
                                                  const AutocompleteLevel& level)
{
    model_.update(suggestions, level);
    refreshContent();
    // Both sizes come from the same rows. Three system rows give a list of 3 * 54 + 8 = 170 and a
    // panel of 170 + 1 + 48 = 219.
    listArea_->setFixedHeight(VariableAutocompleteModel::visibleListHeight(suggestions));
    setFixedSize(VariableAutocompleteModel::panelWidth,
                 VariableAutocompleteModel::panelHeight(suggestions));
}

bool VariableAutocompletePanel::handleKeyDown(QKeyEvent* event)
{
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (!model_.handleKey(event->key()))
        return false;
    // Only the arrows move the highlight. The other keys may have run the owner's callback, and
    // need no refresh here.
    if (arrow)
        refreshSelection();
    return true;
}

void VariableAutocompletePanel::tapRow(int index)
{
    // Moving the highlight first sends a click down the same path as Return, including the range
    // check in selectCurrent.
    model_.selectedIndex = index;
    model_.selectCurrent();
}

QWidget* VariableAutocompletePanel::rowWidget(int index) const
{
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)] : nullptr;
}

bool VariableAutocompletePanel::isRowVisible(int index) const
{
    QWidget* row = rowWidget(index);
    if (!row)
        return false;
    // The row's place in the content less the scroll offset is its place in the viewport: a row at
    // 386 scrolled by 100 has its top at 286.
    const int top =
        row->mapTo(listContent_, QPoint(0, 0)).y() - listArea_->verticalScrollBar()->value();
    return top >= 0 && top + row->height() <= listArea_->viewport()->height();
}

void VariableAutocompletePanel::refreshContent()
{
    // Sections can show rows in another order than the suggestions, so the slots are made first
    // and filled by index. Each suggestion must appear in some section, as refreshSelection uses
    // every slot without a null check.
    rows_.assign(size_t(model_.suggestions.size()), nullptr);
    listContent_ = new QWidget;
    auto* layout = new QVBoxLayout(listContent_);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    for (const VariableAutocompleteModel::Section& section : model_.sections()) {
        if (section.dividerAbove) {
            layout->addSpacing(4);
            layout->addWidget(divider(listContent_, 0.2));
            layout->addSpacing(4);
        }
        if (!section.heading.isEmpty()) {
            auto* heading = new QLabel(section.heading.toUpper(), listContent_);
            heading->setTextFormat(Qt::PlainText);
            QFont font = heading->font();
            font.setPointSizeF(Appearance::qtPointSize(10));
            font.setWeight(QFont::DemiBold);
            heading->setFont(font);
            heading->setForegroundRole(QPalette::PlaceholderText);
            heading->setContentsMargins(12, 8, 12, 2);
            layout->addWidget(heading);
        }
        for (int index : section.rows) {
            auto* row = new SuggestionRow(
                model_.suggestions[index], [this, index] { tapRow(index); }, listContent_);
            rows_[size_t(index)] = row;
            layout->addWidget(row);
        }
    }
    // Takes up spare height when the content is shorter than the viewport, so the rows stay
    // together at the top.
    layout->addStretch(1);
    // A click on a row can refresh the list: its row must outlive the click.
    if (QWidget* previous = listArea_->takeWidget())
        previous->deleteLater();
    // The scroll area takes ownership of the parentless content here. It would delete content
    // still in place at once, which is why the old widget is taken out first.
    listArea_->setWidget(listContent_);
    refreshSelection();
}

void VariableAutocompletePanel::refreshSelection()
{
    for (size_t i = 0; i < rows_.size(); ++i)
        static_cast<SuggestionRow*>(rows_[i])->setSelected(int(i) == model_.selectedIndex);
    // The first row sits under the list's top padding: show the top itself.
    if (model_.selectedIndex == 0) {
        listArea_->verticalScrollBar()->setValue(0);
    } else if (QWidget* selected = rowWidget(model_.selectedIndex)) {
        // Scrolling relies on the row's position, so the content is brought to its layout's size
        // first. Zero margins then scroll no further than needed to show the row.
        listContent_->adjustSize();
        listArea_->ensureWidgetVisible(selected, 0, 0);
    }
}
