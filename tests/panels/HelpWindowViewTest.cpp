// The guide's window driven offscreen as a reader would: clicks in the
// sidebar, on links in the page, on Back, Forward and Home, typing in the
// search field and clicking results; and the one window of the scene.
#include "panels/HelpWindowView.h"
#include "panels/HelpContent.h"
#include "panels/HelpPageView.h"
#include "panels/HelpSearchResultsView.h"
#include "panels/HelpSidebar.h"
#include "panels/HelpWindowScene.h"
#include "panels/HelpWindowState.h"
#include "panels/ToneLabel.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Receives the links the window hands to the desktop.
class DesktopLinks : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open() has to remain a slot that takes a single QUrl.
    // Only https is caught; other schemes would still go to the real desktop.
    DesktopLinks() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // The handler is registered for the whole process and points at this object, so it has to go
    // before the object does.
    ~DesktopLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// Google Test builds a new fixture for each test, so every test starts with its own window, an
// empty search and a history of one entry.
class HelpWindowViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        // The helpers click at positions taken from the layout, so the window has to be on screen
        // before a test body runs.
        testenv::waitForExposed(&window);
    }

    HelpSidebar& sidebar() { return *window.findChild<HelpSidebar*>(); }
    HelpPageView& page() { return *window.findChild<HelpPageView*>(); }
    HelpSearchResultsView& results() { return *window.findChild<HelpSearchResultsView*>(); }
    // Found by type alone. A second line edit in the window could be returned instead, and the
    // typing tests would then reach the wrong field.
    QLineEdit& searchField() { return *window.findChild<QLineEdit*>(); }
    // The stack holds the page and the search results; whichever is current is what the reader
    // sees.
    QWidget* shownPage() { return window.findChild<QStackedWidget*>()->currentWidget(); }
    // Also checks that the page is the widget in front. While results are shown the hidden page
    // still has a topic, and its title alone would not reveal that.
    QString shownTitle()
    {
        EXPECT_EQ(shownPage(), &page());
        return page().topic() ? page().topic()->title : QString();
    }

    // The toolbar makes its own buttons, so the action is found by its text and then asked for its
    // widget. The result is null when no action has that text.
    QToolButton* toolButton(const QString& text)
    {
        QToolBar* bar = window.findChild<QToolBar*>();
        for (QAction* action : bar->actions()) {
            if (action->text() == text)
                return qobject_cast<QToolButton*>(bar->widgetForAction(action));
        }
        return nullptr;
    }

    // Clicks a topic's row with a real mouse event. The assertions return from this helper only,
    // so after a failure here the calling test carries on.
    void clickRow(const QString& topicID)
    {
        QTreeWidgetItem* item = sidebar().topicItem(topicID);
        ASSERT_TRUE(item);
        // Scrolling comes before the rectangle is read, because the rectangle is relative to the
        // viewport and a row out of view could not be hit.
        sidebar().scrollToItem(item);
        const QRect rect = sidebar().visualItemRect(item);
        // A row inside a collapsed group has no valid rectangle, so the topic's group must be
        // open.
        ASSERT_TRUE(rect.isValid()) << qPrintable(topicID);
        QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Clicks the middle of the first run of the page that links to `target`.
    void clickLink(const QString& target)
    {
        QTextDocument* doc = page().document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // A fragment is a stretch of text in one format. A link with mixed formatting is
            // therefore several fragments, and the first one is clicked.
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().anchorHref() != target)
                    continue;
                QTextCursor cursor(doc);
                // Fragment positions count from the start of the document: one of length 10 at
                // position 40 is clicked at 45, away from the edges of the link.
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                // The page scrolls to its own text cursor, so the cursor is moved first. The
                // rectangle is read after that, since scrolling changes its viewport coordinates.
                page().setTextCursor(cursor);
                page().ensureCursorVisible();
                const QRect at = page().cursorRect(cursor);
                QTest::mouseClick(page().viewport(), Qt::LeftButton, {}, at.center());
                return;
            }
        }
        ADD_FAILURE() << "no link to " << qPrintable(target);
    }

    QList<QAbstractButton*> resultEntries()
    {
        // Results are buttons, while the heading and the message for no matches are labels, so the
        // number of buttons is the number of results.
        return results().widget()->findChildren<QAbstractButton*>();
    }

    HelpWindowView window;
};

} // namespace

TEST_F(HelpWindowViewTest, OpensOnWelcomeWithEveryGroupOpenAndNoWayBack)
{
    EXPECT_EQ(window.windowTitle(), "Quillory User Guide");
    EXPECT_EQ(window.objectName(), "quillory-help");
    EXPECT_EQ(window.size(), QSize(980, 700));
    EXPECT_EQ(shownTitle(), "Welcome to Quillory");
    EXPECT_TRUE(sidebar().topicItem("welcome")->isSelected());
    for (const HelpGroup& group : helpGroups()) {
        // A group without a title has no row in the sidebar, and its topics stand at the top
        // level, so there is nothing to expand.
        if (group.title) {
            EXPECT_TRUE(sidebar().groupItem(group.id)->isExpanded()) << qPrintable(group.id);
        }
    }
    EXPECT_FALSE(toolButton("Back")->isEnabled());
    EXPECT_FALSE(toolButton("Forward")->isEnabled());
    EXPECT_TRUE(toolButton("Home")->isEnabled());
    EXPECT_EQ(toolButton("Home")->toolTip(), "Welcome");
    EXPECT_EQ(searchField().placeholderText(), "Search");
}

// At the window's first size the sidebar column is wide enough for every
// topic's title, within its widest allowed width.
TEST_F(HelpWindowViewTest, TheSidebarOpensWideEnoughForEveryTitle)
{
    EXPECT_LE(sidebar().width(), HelpSidebar::maxWidth);
    EXPECT_GE(sidebar().width(), HelpSidebar::idealWidth);
    // The viewport is measured rather than the sidebar, because the frame and a visible scroll bar
    // take width away from the rows.
    const int room = sidebar().viewport()->width();
    // An item view keeps this much of a row's width beside its text.
    const int margins =
        2 * (sidebar().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &sidebar()) + 1);
    for (const HelpGroup& group : helpGroups()) {
        for (const HelpTopic& topic : group.topics) {
            QTreeWidgetItem* item = sidebar().topicItem(topic.id);
            // The row's left edge already holds its indentation. A title 150 pixels wide that
            // starts at 40, with margins of 6, needs 196.
            const int needed = sidebar().visualItemRect(item).left() +
                               sidebar().fontMetrics().horizontalAdvance(topic.title) + margins;
            EXPECT_LE(needed, room) << qPrintable(topic.title);
        }
    }
}

TEST_F(HelpWindowViewTest, EveryTopicIsARowOfItsGroupAndAClickShowsItsPage)
{
    for (const HelpGroup& group : helpGroups()) {
        for (const HelpTopic& topic : group.topics) {
            QTreeWidgetItem* row = sidebar().topicItem(topic.id);
            ASSERT_TRUE(row) << qPrintable(topic.id);
            EXPECT_EQ(row->text(0), topic.title);
            // Covers both kinds of group: a row without a parent must belong to a group without a
            // title, and then both sides are empty strings.
            EXPECT_EQ(row->parent() ? row->parent()->text(0) : QString(),
                      group.title.value_or(QString()));
            clickRow(topic.id);
            EXPECT_EQ(shownTitle(), topic.title);
        }
    }
    // The clicks add one entry per topic except for Welcome, which is already selected when it is
    // clicked first. If another topic came before it, that click would be recorded too and the
    // history would be one longer than the list.
    EXPECT_EQ(window.state().history().size(), allHelpTopics().size());
}

TEST_F(HelpWindowViewTest, ALinkOpensItsTopicAndHomeGoesBackToWelcome)
{
    clickLink("help:variables");
    EXPECT_EQ(shownTitle(), "Fill in variables");
    EXPECT_TRUE(sidebar().topicItem("variables")->isSelected());
    EXPECT_EQ(window.state().history(), (QStringList{"welcome", "variables"}));

    // Home adds an entry instead of rewinding, so Back would return to "variables".
    QTest::mouseClick(toolButton("Home"), Qt::LeftButton);
    EXPECT_EQ(shownTitle(), "Welcome to Quillory");
    EXPECT_EQ(window.state().history(), (QStringList{"welcome", "variables", "welcome"}));

    // From the keyboard: Tab moves to the link, Return follows it.
    QApplication::setActiveWindow(&window);
    page().setFocus();
    // The title expected below depends on which link Tab reaches first on the Welcome page, so
    // reordering that page's links can fail this test.
    QTest::keyClick(&page(), Qt::Key_Tab);
    QTest::keyClick(&page(), Qt::Key_Return);
    EXPECT_EQ(shownTitle(), "Fill in variables");
    // The fourth entry is the second visit to "variables", after welcome, variables and welcome.
    EXPECT_EQ(window.state().history().size(), 4);
}

TEST_F(HelpWindowViewTest, BackAndForwardButtonsFollowTheHistory)
{
    clickRow("copying");
    clickRow("variables");
    QTest::mouseClick(toolButton("Back"), Qt::LeftButton);
    EXPECT_EQ(shownTitle(), "Copy a snippet");
    // The sidebar has to follow moves made through the toolbar, not only its own clicks.
    EXPECT_TRUE(sidebar().topicItem("copying")->isSelected());
    EXPECT_TRUE(toolButton("Forward")->isEnabled());
    QTest::mouseClick(toolButton("Back"), Qt::LeftButton);
    EXPECT_EQ(shownTitle(), "Welcome to Quillory");
    EXPECT_FALSE(toolButton("Back")->isEnabled());

    QTest::mouseClick(toolButton("Forward"), Qt::LeftButton);
    EXPECT_EQ(shownTitle(), "Copy a snippet");
    // At this point "copying" is current and "variables" lies ahead. The click on a new topic
    // drops "variables" and so disables Forward.
    clickRow("ports");
    EXPECT_FALSE(toolButton("Forward")->isEnabled());
    EXPECT_EQ(window.state().history(), (QStringList{"welcome", "copying", "ports"}));
}

TEST_F(HelpWindowViewTest, TypingSearchesAndAResultOpensItsPage)
{
    // Starts away from both Welcome and the expected result, so that opening the result shows up
    // as a new history entry.
    clickRow("markdown");
    searchField().setFocus();
    // The spaces are deliberate: the heading must quote the text as typed, while the search itself
    // uses the trimmed word.
    QTest::keyClicks(&searchField(), "  sound ");
    ASSERT_EQ(shownPage(), &results());
    const QList<QLabel*> labels = results().widget()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(), "Results for “  sound ”");
    const QList<QAbstractButton*> entries = resultEntries();
    // Stops the test here if the count is wrong, since entries[0] is used next.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), "Copy a snippet");

    QTest::mouseClick(entries[0], Qt::LeftButton);
    EXPECT_EQ(shownTitle(), "Copy a snippet");
    EXPECT_TRUE(searchField().text().isEmpty());
    EXPECT_EQ(window.state().history(), (QStringList{"welcome", "markdown", "copying"}));

    // The result of the topic already shown only ends the search.
    QTest::keyClicks(&searchField(), "copy");
    // Fetched again, because the earlier list belongs to the previous search.
    const QList<QAbstractButton*> copyResults = resultEntries();
    // "copy" may match several topics, so the entry is picked by its title and not by its place in
    // the list.
    const auto copying = std::find_if(copyResults.begin(), copyResults.end(),
                                      [](auto* e) { return e->text() == "Copy a snippet"; });
    ASSERT_NE(copying, copyResults.end());
    QTest::mouseClick(*copying, Qt::LeftButton);
    EXPECT_EQ(shownTitle(), "Copy a snippet");
    EXPECT_TRUE(searchField().text().isEmpty());
    // Still welcome, markdown and copying: choosing the current topic records nothing.
    EXPECT_EQ(window.state().history().size(), 3);
}

TEST_F(HelpWindowViewTest, SearchWithoutResultsSaysSoAndSpacesKeepThePage)
{
    // Spaces alone make an empty query, so the page stays in front.
    QTest::keyClicks(&searchField(), "   ");
    EXPECT_EQ(shownTitle(), "Welcome to Quillory");

    // Typed after the three spaces already in the field, which is why the heading below quotes
    // them before "zebra".
    QTest::keyClicks(&searchField(), "zebra");
    ASSERT_EQ(shownPage(), &results());
    QStringList texts;
    for (QLabel* label : results().widget()->findChildren<QLabel*>())
        texts << label->text();
    // The whole list is compared, so a further label among the results would fail the test too.
    EXPECT_EQ(texts, (QStringList{"Results for “   zebra”", "No topics match. Try a different "
                                                            "word, such as copy, variable, "
                                                            "launch, or port."}));
    EXPECT_TRUE(resultEntries().isEmpty());

    // A click in the sidebar ends the search.
    clickRow("apps");
    EXPECT_EQ(shownTitle(), "Start and stop a local app");
    EXPECT_TRUE(searchField().text().isEmpty());
}

TEST_F(HelpWindowViewTest, ACollapsedGroupStaysCollapsedWhileOtherTopicsAreRead)
{
    QTreeWidgetItem* forms = sidebar().groupItem("forms");
    // Collapsed through the tree, as a reader would do it, so the next check shows that the
    // sidebar reports the change to the state.
    sidebar().collapseItem(forms);
    EXPECT_FALSE(window.state().expandedGroups().contains("forms"));
    clickRow("apps");
    clickRow("backup");
    // Two clicks and a Back make three changes of selection, each a chance for the sidebar to
    // reopen the group while it catches up with the state.
    QTest::mouseClick(toolButton("Back"), Qt::LeftButton);
    EXPECT_FALSE(forms->isExpanded());
    EXPECT_FALSE(window.state().expandedGroups().contains("forms"));
}

TEST_F(HelpWindowViewTest, LinksOfOtherSchemesGoToTheDesktop)
{
    // Has to exist before the link is activated, or the URL would go to the real desktop. Its
    // destructor takes the handler away when the test ends.
    DesktopLinks desktop;
    // The signal is emitted directly, so no topic needs to contain an https link for this test.
    emit page().linkActivated("https://example.com/guide");
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl("https://example.com/guide")});
    EXPECT_EQ(shownTitle(), "Welcome to Quillory");
}

// Ctrl+W and Escape close the guide from anywhere in it, as they close
// Settings: from the page, and from the search field while it holds a search.
TEST(HelpWindowClosing, CtrlWAndEscapeCloseTheWindow)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool inSearchField;
    };
    const Case cases[] = {
        {"Ctrl+W in the page", Qt::Key_W, Qt::ControlModifier, false},
        {"Ctrl+W in the search field", Qt::Key_W, Qt::ControlModifier, true},
        {"Escape in the page", Qt::Key_Escape, Qt::NoModifier, false},
        {"Escape in the search field", Qt::Key_Escape, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        // Each case closes its window, so each needs one of its own. That is why this test does
        // without the fixture.
        HelpWindowView window;
        window.show();
        window.activateWindow();
        testenv::waitForActive(&window);
        QWidget* target = window.findChild<HelpPageView*>();
        if (c.inSearchField) {
            // Set, not typed: offscreen, once a window closed with keys typed
            // into this field, no window became active again for the next case.
            auto* field = window.findChild<QLineEdit*>();
            field->setText(QStringLiteral("copy"));
            field->setFocus();
            target = field;
        }
        // The key goes to the widget that would have the focus. From the search field, Escape must
        // close the window at once and not merely empty the field.
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_FALSE(window.isVisible()) << c.name;
    }
}

// A palette change, such as Settings' colour preview, redraws Back, Forward
// and Home in the new text colour.
TEST_F(HelpWindowViewTest, APaletteChangeRedrawsTheToolbarIconsInTheNewTextColour)
{
    // The application's palette is shared by the tests that run after this one in the same
    // process, so it is kept and put back at the end.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(250, 250, 250));
    QApplication::setPalette(dark);
    // Lets queued events from the palette change run before the icons are read.
    QCoreApplication::processEvents();
    for (const char* name : {"Back", "Forward", "Home"}) {
        QToolButton* button = toolButton(name);
        ASSERT_TRUE(button) << name;
        const QImage image = button->icon().pixmap(32, 32).toImage();
        // Looks for the most opaque pixel, because the soft edges of a drawn shape are partly
        // transparent and a poor measure of its colour. A blank icon leaves this transparent,
        // whose rgb() is black, so the comparison below fails as it should.
        QColor ink = Qt::transparent;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() > ink.alpha())
                    ink = image.pixelColor(x, y);
            }
        }
        // rgb() leaves the alpha out, so only the colour itself is compared.
        EXPECT_EQ(ink.rgb(), QColor(250, 250, 250).rgb()) << name;
    }
    QApplication::setPalette(before);
}

// A dark desktop theme whose highlight is a deep blue (1.6:1 on its window)
// still gets links that read, and the accent of a palette that reads already
// is kept as it is.
TEST(ReadableAccentTest, AnAccentThatDoesNotReadIsMovedTowardsTheText)
{
    struct Case {
        const char* name;
        QColor window, base, text, highlight;
        bool kept;
    };
    // The accents marked false must fail on both backgrounds. By the WCAG formula the pale blue
    // has about 1.8:1 on white and less on the light grey window. The last one has about 4.9:1 on
    // its window, enough to be kept.
    const Case cases[] = {
        {"dark theme, deep blue", QColor(0x35, 0x35, 0x35), QColor(0x2d, 0x2d, 0x2d),
         QColor(0xee, 0xee, 0xec), QColor(0x15, 0x53, 0x9e), false},
        {"light theme, pale blue", QColor(0xf6, 0xf5, 0xf4), Qt::white, Qt::black,
         QColor(0x9f, 0xc3, 0xf5), false},
        {"the program's own dark preview", QColor(0x1e, 0x1e, 0x1e), QColor(0x16, 0x16, 0x16),
         QColor(0xe8, 0xe8, 0xe8), QColor(0x3d, 0x8b, 0xf7), true},
    };
    for (const Case& c : cases) {
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::Base, c.base);
        palette.setColor(QPalette::WindowText, c.text);
        palette.setColor(QPalette::Text, c.text);
        palette.setColor(QPalette::Highlight, c.highlight);
        // The accent is worked out for one background at a time, so each is checked with its own
        // result.
        for (QPalette::ColorRole behind : {QPalette::Window, QPalette::Base}) {
            const QColor accent = readableAccent(palette, behind);
            EXPECT_GE(contrastRatio(accent, palette.color(behind)), 4.5) << c.name;
            // Works in both directions: a readable highlight must come back unchanged, and an
            // unreadable one must not.
            EXPECT_EQ(accent.rgb() == c.highlight.rgb(), c.kept) << c.name;
        }

        const QPalette before = QApplication::palette();
        // Set before the window is built, so that its page takes the link colours from this
        // palette from the start.
        QApplication::setPalette(palette);
        HelpWindowView window;
        window.state().navigate("welcome");
        QTextDocument* doc = window.findChild<HelpPageView*>()->document();
        // Counted because the loop below would pass without checking anything if the page had no
        // links.
        int links = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.anchorHref().isEmpty())
                    continue;
                ++links;
                // The page's text lies on the Base colour, so the links are measured against that
                // and not against Window.
                EXPECT_GE(contrastRatio(format.foreground().color(), c.base), 4.5) << c.name;
            }
        }
        EXPECT_GT(links, 0) << c.name;
        // Put back inside the loop, so the next case saves the real palette and not this one. The
        // checks above are EXPECTs, which don't return early, so this line is reached after a
        // failure as well.
        QApplication::setPalette(before);
    }
}

TEST(HelpWindowSceneTest, OpeningAgainBringsTheSameWindowAndAClosedOneStartsOver)
{
    HelpWindowScene scene;
    scene.open();
    // A QPointer turns null when its object is destroyed. The check after closing relies on this,
    // where a plain pointer would be left dangling.
    QPointer<HelpWindowView> first = scene.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Moves off Welcome, so that a window that had been replaced or reset by the second open()
    // would show.
    first->state().navigate("ports");

    scene.open();
    EXPECT_EQ(scene.window(), first);
    EXPECT_EQ(first->state().selection(), QString("ports"));

    first->close();
    // Deletion asked for by deleteLater() waits for an event loop, and none is running here, so
    // the pending deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null means that the window was destroyed and not just hidden, so the next open() has to
    // build a new one.
    EXPECT_FALSE(first);
    scene.open();
    ASSERT_TRUE(scene.window());
    EXPECT_EQ(scene.window()->state().selection(), QString("welcome"));
    // The history starts over as well: the earlier visit to "ports" went with the old window.
    EXPECT_EQ(scene.window()->state().history(), QStringList{"welcome"});
}

#include "HelpWindowViewTest.moc"
