/*
 * Builds the results page as a column of widgets inside a scroll area and reports the id of the
 * topic whose entry is clicked. showResults empties the column and fills it again from the search
 * text and topics, which it also keeps. Colours are fixed in each widget's palette when it is
 * made, so a palette change runs showResults again with the kept values. The topics are held by
 * pointer and not owned, so they must outlive their stay here.
 */
#include "panels/HelpSearchResultsView.h"

#include "panels/HelpPageView.h"
#include "platform/Appearance.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QLabel* label(const QString& text, QWidget* parent, double points, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    // The search text is shown through this too, so anything in it that looks like rich text must
    // stay literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(Appearance::qtPointSize(points));
    label->setFont(font);
    label->setForegroundRole(QPalette::WindowText);
    QPalette palette = label->palette();
    // The colour goes into the label's own palette, which therefore no longer follows the view's
    // for this role.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A result: the topic's title in the accent colour over its introduction as
// typed, the whole rectangle clickable.
class ResultEntry : public QAbstractButton {
public:
    ResultEntry(const HelpTopic& topic, QWidget* parent) : QAbstractButton(parent)
    {
        // paintEvent doesn't draw this text, as the labels show it; it gives the button a name for
        // accessibility tools.
        setText(topic.title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(4);
        const QPalette& colors = parent->palette();
        QLabel* title = label(topic.title, this, 13, colors.color(QPalette::Highlight));
        QFont headline = title->font();
        headline.setWeight(QFont::DemiBold);
        title->setFont(headline);
        layout->addWidget(title);
        layout->addWidget(
            label(topic.intro, this, 13, withAlpha(colors.color(QPalette::Text), 0.6)));
        // Otherwise the labels, which cover most of the entry, would be what the mouse hits
        // instead of the button.
        for (QLabel* part : findChildren<QLabel*>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The child labels paint themselves, so only the keyboard focus frame is left to draw.
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    // Wrapped labels grow taller as the entry narrows. The total height includes the layout's
    // margins of 10 above and below.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
};

// A one-pixel line, filled through the Window role with the text colour at 15 percent.
QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Window);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withAlpha(palette.color(QPalette::Text), 0.15));
    line->setPalette(palette);
    return line;
}

} // namespace

HelpSearchResultsView::HelpSearchResultsView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);

    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(48, 40, 48, 40);
    centring->addStretch();
    column_ = new QWidget(page);
    column_->setMaximumWidth(HelpPageView::maxColumnWidth);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large stretch gives the column all the width up to its maximum, and only the rest goes
    // to the stretches beside it. In a 1000 wide viewport, 1000 - 96 - 640 = 264 is left, 132 a
    // side, so the column starts at 48 + 132 = 180, as on a topic's page.
    centring->addWidget(column_, 1000);
    centring->addStretch();
    entries_ = new QVBoxLayout(column_);
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(0);
    // The scroll area takes ownership of the page and, being resizable, fits it to the viewport's
    // width.
    setWidget(page);
}

void HelpSearchResultsView::showResults(const QString& searchText,
                                        const QList<const HelpTopic*>& results)
{
    // On a palette change the arguments are these very members, and the assignments then change
    // nothing.
    searchText_ = searchText;
    results_ = results;
    // The entry that was clicked may still be delivering its signal.
    while (QLayoutItem* item = entries_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Unparenting takes the old entry off the page at once, while its deletion waits for
            // the event loop.
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt hands over the layout item, which doesn't own its widget; both need deleting.
        // Spacings and the final stretch have no widget and end here.
        delete item;
    }
    const QColor text = palette().color(QPalette::Text);
    entries_->addWidget(label(QStringLiteral("Results for “") + searchText + QStringLiteral("”"),
                              column_, 28, text));
    entries_->addSpacing(20);
    if (results.isEmpty()) {
        entries_->addWidget(label(QStringLiteral("No topics match. Try a different word, such "
                                                 "as copy, variable, launch, or port."),
                                  column_, 13, withAlpha(text, 0.6)));
    }
    for (const HelpTopic* topic : results) {
        auto* entry = new ResultEntry(*topic, column_);
        // The handler keeps a copy of the id, so it doesn't depend on the topic pointer when the
        // click comes.
        connect(entry, &QAbstractButton::clicked, this,
                [this, id = topic->id] { emit topicChosen(id); });
        entries_->addWidget(entry);
        entries_->addWidget(divider(column_));
    }
    // Takes up the spare height, so that a short list stays packed at the top.
    entries_->addStretch();
}

void HelpSearchResultsView::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showResults(searchText_, results_);
}
