/*
 * Builds the guide window around a HelpWindowState and redraws from that state's signals. Toolbar
 * actions, search typing, chosen results and page links call the state; its signals then lead to
 * showPage, which picks between the results and the topic page. The widgets are built before the
 * signals are connected, because the handlers use them unchecked.
 */
#include "panels/HelpWindowView.h"

#include "panels/HelpIcons.h"
#include "panels/HelpPageView.h"
#include "panels/HelpSearchResultsView.h"
#include "panels/HelpSidebar.h"
#include "panels/HelpWindowState.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>

HelpWindowView::HelpWindowView(QWidget* parent)
    : QMainWindow(parent), state_(new HelpWindowState(this))
{
    setObjectName(identifier);
    setWindowTitle(QStringLiteral("Quillory User Guide"));
    resize(980, 700);
    // Closed like Settings: a reader's window holds nothing to confirm.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        // The shortcut's default context is the window, so both keys work wherever the focus is
        // inside it.
        auto* close = new QShortcut(keys, this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setMinimumSize(760, 520);
    sidebar_ = new HelpSidebar(*state_, split);
    pages_ = new QStackedWidget(split);
    page_ = new HelpPageView(pages_);
    results_ = new HelpSearchResultsView(pages_);
    pages_->addWidget(page_);
    pages_->addWidget(results_);
    split->addWidget(sidebar_);
    split->addWidget(pages_);
    // Extra width goes to the page column when the window grows, and the sidebar keeps its size.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Relies on the resize above for width(): with an opening width of 220, the page column gets
    // 980 - 220 = 760.
    split->setSizes({sidebar_->openingWidth(), width() - sidebar_->openingWidth()});
    setCentralWidget(split);
    buildToolBar();

    connect(state_, &HelpWindowState::selectionChanged, this, &HelpWindowView::showPage);
    connect(state_, &HelpWindowState::searchTextChanged, this, [this] {
        // Typing arrives here with equal texts, and skipping setText then keeps the cursor where
        // it is instead of moving it to the end. When the state clears the search the texts
        // differ, and the textChanged that follows stops at the state's equality check.
        if (searchField_->text() != state_->searchText())
            searchField_->setText(state_->searchText());
        showPage();
    });
    connect(state_, &HelpWindowState::historyChanged, this, [this] {
        back_->setEnabled(state_->canGoBack());
        forward_->setEnabled(state_->canGoForward());
    });
    connect(searchField_, &QLineEdit::textChanged, state_, &HelpWindowState::setSearchText);
    connect(page_, &HelpPageView::linkActivated, this, &HelpWindowView::openLink);
    connect(results_, &HelpSearchResultsView::topicChosen, state_, &HelpWindowState::navigate);
    showPage();
}

void HelpWindowView::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The main window's context menu lists each toolbar's toggle action; hiding it and preventing
    // the menu keep the user from removing the navigation bar.
    bar->toggleViewAction()->setVisible(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    const QColor iconColor = palette().color(QPalette::WindowText);

    back_ = bar->addAction(HelpIcons::icon(QStringLiteral("chevron.left"), iconColor),
                           QStringLiteral("Back"), this, [this] { state_->travel(-1); });
    back_->setShortcut(QKeySequence::Back);
    // The history signal comes only on a change, so the buttons take their first enabled state
    // here.
    back_->setEnabled(state_->canGoBack());
    forward_ = bar->addAction(HelpIcons::icon(QStringLiteral("chevron.right"), iconColor),
                              QStringLiteral("Forward"), this, [this] { state_->travel(+1); });
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(state_->canGoForward());
    home_ =
        bar->addAction(HelpIcons::icon(QStringLiteral("house"), iconColor), QStringLiteral("Home"),
                       this, [this] { state_->navigate(HelpWindowState::homeTopicID); });
    home_->setToolTip(QStringLiteral("Welcome"));

    // An empty widget that takes all spare width and so pushes the search field to the far end of
    // the bar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    searchField_ = new QLineEdit(bar);
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setMaximumWidth(240);
    bar->addWidget(searchField_);
}

void HelpWindowView::showIcons()
{
    const QColor color = palette().color(QPalette::WindowText);
    back_->setIcon(HelpIcons::icon(QStringLiteral("chevron.left"), color));
    forward_->setIcon(HelpIcons::icon(QStringLiteral("chevron.right"), color));
    home_->setIcon(HelpIcons::icon(QStringLiteral("house"), color));
}

void HelpWindowView::changeEvent(QEvent* event)
{
    // The base class handles the event first, then the icons are drawn again in the palette's new
    // text colour.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showIcons();
}

void HelpWindowView::showPage()
{
    // The trimmed query decides, so a search text of spaces alone leaves the topic page up.
    if (!state_->query().isEmpty()) {
        results_->showResults(state_->searchText(), state_->searchResults());
        pages_->setCurrentWidget(results_);
        return;
    }
    const HelpTopic& topic = state_->shownTopic();
    // Search changes and repeated signals also come through here; the topic is only handed over
    // when its id differs from the one on the page, so leaving a search for the same topic doesn't
    // load it again.
    if (!page_->topic() || page_->topic()->id != topic.id)
        page_->showTopic(topic);
    pages_->setCurrentWidget(page_);
}

void HelpWindowView::openLink(const QString& url)
{
    if (state_->handleOpenURL(url) == HelpWindowState::LinkAction::openInSystem)
        QDesktopServices::openUrl(QUrl(url));
}
