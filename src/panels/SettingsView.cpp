/*
 * Assembles the Settings window and switches between its panes. A click on a category button
 * stores the choice in the view state, and showSelectedCategory then derives both the checked
 * button and the visible page from that state. The panes sit in scroll areas inside a stack, in
 * the order of SettingsCategories::allCases, which is what links a category to its page. Requests
 * from the Data pane are passed on as the window's own signals. Showing and hiding the window
 * tells the state when it appears and disappears.
 */
#include "panels/SettingsView.h"

#include "panels/MCPSettingsPane.h"
#include "panels/MCPSettingsPaneModel.h"
#include "panels/PanelIcons.h"
#include "panels/SettingsColorPane.h"
#include "panels/SettingsGeneralPane.h"
#include "panels/ToneLabel.h"
#include "platform/Appearance.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A category of the bar: its symbol over its label, in the accent colour on a
// light accent background while selected, secondary otherwise.
class CategoryButton : public QAbstractButton {
public:
    CategoryButton(SettingsCategory category, QWidget* parent)
        : QAbstractButton(parent), category_(category)
    {
        setCheckable(true);
        // The bar may show a shorter label, as with "Colors", so the full name is given to
        // assistive tools separately.
        setAccessibleName(SettingsCategories::rawValue(category));
        setText(SettingsCategories::barLabel(category));
        QFont label = font();
        label.setPointSizeF(Appearance::qtPointSize(10));
        setFont(label);
        // From the top: 6 of margin, the 22 high symbol, a gap of 3, one line of text and 6 of
        // margin. A font 13 high makes the button 50 high. paintEvent repeats these numbers, so
        // both must change together.
        setFixedSize(80, 6 + 22 + 3 + QFontMetrics(label).height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TextTone tone = isChecked() ? TextTone::accent : TextTone::secondary;
        const QColor colour = toneColor(tone, palette());
        if (isChecked()) {
            QColor fill = palette().color(QPalette::Highlight);
            fill.setAlphaF(0.12f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 7, 7);
            p.fillPath(shape, fill);
        }
        // The symbol is centred across the width: (80 - 22) / 2 leaves 29 on either side.
        PanelIcons::symbol(SettingsCategories::barSymbol(category_), colour)
            .paint(&p, QRect((width() - 22) / 2, 6, 22, 22));
        p.setPen(colour);
        // The text starts at 31, below symbol and gap, and is cut with an ellipsis when it is
        // wider than the button.
        p.drawText(QRect(0, 6 + 22 + 3, width(), fontMetrics().height()), Qt::AlignHCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    SettingsCategory category_;
};

QScrollArea* scrolling(QWidget* pane, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The pane follows the area's width, so its wrapping labels reflow and only vertical scrolling
    // is left.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setContentsMargins(20, 16, 20, 18);
    // The area takes ownership of the pane here, which is why the panes can be created without a
    // parent.
    area->setWidget(pane);
    return area;
}

} // namespace

SettingsView::SettingsView(const Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(new SettingsViewState(services.state, this)),
      integrationsModel_(
          new MCPSettingsPaneModel(services.server, services.clipboard, services.writes, this)),
      panes_(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("Quillory Settings"));
    // The width is fixed while the height may go from 320 to 600, starting at the full 600.
    setFixedWidth(fixedSize.width());
    setMinimumHeight(shortestHeight);
    setMaximumHeight(fixedSize.height());
    resize(fixedSize);
    // Closed like a dialog: nothing here waits to be confirmed. A field that
    // records keys takes them first.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto* close = new QShortcut(keys, this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 6, 0, 5);
    bar->setSpacing(0);
    // Equal stretches on both sides centre the bar: four buttons of 80 take 320 of the 500,
    // leaving 90 at each end.
    bar->addStretch(1);
    for (SettingsCategory category : SettingsCategories::allCases()) {
        auto* button = new CategoryButton(category, this);
        buttons_[category] = button;
        bar->addWidget(button);
        // The buttons are checkable without an exclusive group, so a click on the selected one
        // unchecks it. showSelectedCategory runs after every click and checks it again.
        connect(button, &QAbstractButton::clicked, this, [this, category] {
            state_->selectCategory(category);
            showSelectedCategory();
        });
    }
    bar->addStretch(1);
    root->addLayout(bar);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);
    root->addWidget(panes_, 1);

    general_ = new SettingsGeneralPane(*state_, services.shortcut, services.updater);
    color_ = new SettingsColorPane(services.state.palette);
    data_ = new SettingsDataPane(services.folders);
    integrations_ = new MCPSettingsPane(*integrationsModel_);
    // The pages must be added in the order of allCases, because showSelectedCategory uses a
    // category's position there as the page index.
    for (QWidget* pane : {static_cast<QWidget*>(general_), static_cast<QWidget*>(color_),
                          static_cast<QWidget*>(data_), static_cast<QWidget*>(integrations_)})
        panes_->addWidget(scrolling(pane, panes_));
    connect(data_, &SettingsDataPane::backUpRequested, this, &SettingsView::backUpRequested);
    connect(data_, &SettingsDataPane::restoreRequested, this, &SettingsView::restoreRequested);
    connect(data_, &SettingsDataPane::openFolderRequested, this,
            &SettingsView::openFolderRequested);
    // Brings buttons and stack in line with the category the state starts with; it needs all
    // buttons and pages in place.
    showSelectedCategory();
}

SettingsView::~SettingsView() = default;

QAbstractButton* SettingsView::categoryButton(SettingsCategory category) const
{
    // at() throws for a category without a button; the constructor makes one for each entry of
    // allCases.
    return buttons_.at(category);
}

QWidget* SettingsView::currentPane() const
{
    // The cast holds because the stack's pages all come from scrolling(), which returns scroll
    // areas.
    return static_cast<QScrollArea*>(panes_->currentWidget())->widget();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    state_->appeared();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    state_->disappeared();
}

void SettingsView::showSelectedCategory()
{
    const SettingsCategory selected = state_->selectedCategory();
    for (const auto& [category, button] : buttons_)
        button->setChecked(category == selected);
    const auto& all = SettingsCategories::allCases();
    // The distance from the start of the list is the page number: for data it is 2, the third
    // page.
    panes_->setCurrentIndex(int(std::find(all.begin(), all.end(), selected) - all.begin()));
}
