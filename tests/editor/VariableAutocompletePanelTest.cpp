// The "{{" completion list: its sizing rule, sections, keys, and that a long
// list scrolls with the highlighted row always in view.
#include "editor/VariableAutocompletePanel.h"
#include "EditorTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Feeds small made-up suggestion lists to the completion popup, partly through the bare model and
// partly through the real widget. A list goes in first, through update or updateSuggestions; keys
// and clicks then move one selected index, and callbacks report what was chosen or dismissed. Row
// numbers in these tests are positions in the list passed in, not places on screen, which matters
// once rows are grouped into sections.
QList<AutocompleteSuggestion> rows(std::initializer_list<SuggestionKind> kinds)
{
    QList<AutocompleteSuggestion> list;
    int n = 0;
    for (SuggestionKind kind : kinds) {
        AutocompleteSuggestion s;
        s.id = QUuid::createUuid();
        s.title = QStringLiteral("row %1").arg(n);
        s.description = QStringLiteral("what row %1 does").arg(n);
        // The counter moves on only here, at its last use, so a row's title, description and
        // insert text share one number.
        s.insertText = QStringLiteral("row%1").arg(n++);
        s.kind = kind;
        list.append(s);
    }
    return list;
}

QList<AutocompleteSuggestion> systemRows(int count)
{
    QList<AutocompleteSuggestion> list;
    // Each call restarts the numbering, so all these rows read "row 0" and differ only in id;
    // tests on long lists have to compare indexes, not text.
    for (int i = 0; i < count; ++i)
        list += rows({SuggestionKind::system});
    return list;
}

bool press(VariableAutocompletePanel& panel, int key)
{
    // The event goes straight to the handler, without focus or an event loop, and the result tells
    // whether the key was taken.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return panel.handleKeyDown(&event);
}

} // namespace

TEST(VariableAutocompletePanelTest, SizingRule)
{
    using S = SuggestionKind;
    // From 3 to 14 system rows the height grows by 341, or 31 a row. A fifteenth would make 591,
    // but the expected height drops to 469 and stays there at 40 rows.
    const struct {
        QList<AutocompleteSuggestion> suggestions;
        int height;
    } cases[] = {
        {{}, 57},
        {rows({S::system, S::system, S::system}), 219},
        {rows({S::custom, S::custom, S::createNew}), 257},
        {systemRows(14), 560},
        {systemRows(15), 469},
        {systemRows(40), 469},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VariableAutocompleteModel::panelHeight(c.suggestions), c.height)
            << c.suggestions.size();
        VariableAutocompletePanel panel;
        panel.updateSuggestions(c.suggestions, AutocompleteLevel::rootVariables());
        // The panel is not shown here, so updateSuggestions itself must have set the size.
        EXPECT_EQ(panel.size(), QSize(440, c.height));
    }
}

TEST(VariableAutocompletePanelTest, SectionsFollowKindsWhileKeysFollowTheArray)
{
    using S = SuggestionKind;
    VariableAutocompleteModel model;
    model.update(rows({S::system, S::custom, S::inputType, S::createNew, S::system}),
                 AutocompleteLevel::rootVariables());
    const auto sections = model.sections();
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0].rows, (QList<int>{0, 4}));
    EXPECT_EQ(sections[1].rows, (QList<int>{2}));
    EXPECT_EQ(sections[2].heading, QStringLiteral("Custom"));
    EXPECT_EQ(sections[2].rows, (QList<int>{1}));
    EXPECT_TRUE(sections[3].dividerAbove);
    EXPECT_EQ(sections[3].rows, (QList<int>{3}));

    QList<QString> chosen;
    model.onSelectSuggestion = [&](const AutocompleteSuggestion& s) {
        chosen.append(s.insertText);
    };
    EXPECT_TRUE(model.handleKey(Qt::Key_Up));
    // Index 4 is the array's last row but sits second in the first section; following the screen
    // order would give 3.
    EXPECT_EQ(model.selectedIndex, 4) << "up from the first row wraps to the last";
    EXPECT_TRUE(model.handleKey(Qt::Key_Down));
    EXPECT_EQ(model.selectedIndex, 0);
    // From 0 this goes to 1, the custom row, though row 4 comes next on screen. Tab and Enter then
    // both choose row 1.
    EXPECT_TRUE(model.handleKey(Qt::Key_Down));
    EXPECT_TRUE(model.handleKey(Qt::Key_Tab));
    EXPECT_TRUE(model.handleKey(Qt::Key_Enter));
    EXPECT_EQ(chosen, (QList<QString>{QStringLiteral("row1"), QStringLiteral("row1")}));
    EXPECT_FALSE(model.handleKey(Qt::Key_A));

    // Escape without a handler is still taken; choosing in an empty list does nothing.
    VariableAutocompleteModel empty;
    EXPECT_TRUE(empty.handleKey(Qt::Key_Escape));
    EXPECT_TRUE(empty.handleKey(Qt::Key_Down));
    EXPECT_TRUE(empty.handleKey(Qt::Key_Return));
    // Row 1 was selected and the callback is still set, so a stale index would show up as a third
    // choice.
    model.update({}, AutocompleteLevel::rootVariables());
    model.selectCurrent();
    EXPECT_EQ(chosen.size(), 2);
}

TEST(VariableAutocompletePanelTest, LongListsScrollToTheHighlightedRow)
{
    // Fourteen rows give the tallest panel in the sizing cases, and even there the last row must
    // start out of view.
    for (int count : {14, 40}) {
        VariableAutocompletePanel panel;
        panel.updateSuggestions(systemRows(count), AutocompleteLevel::rootVariables());
        panel.show();
        testenv::waitForExposed(&panel);
        const int last = count - 1;
        EXPECT_TRUE(panel.isRowVisible(0));
        EXPECT_FALSE(panel.isRowVisible(last)) << "more rows than fit: the list must scroll";
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(press(panel, Qt::Key_Down));
            // The final press wraps to 0, so the Up after the loop jumps from the top row straight
            // to the last.
            const int selected = (i + 1) % count;
            EXPECT_EQ(panel.model().selectedIndex, selected);
            EXPECT_TRUE(panel.isRowVisible(selected)) << count << " rows, row " << selected;
        }
        ASSERT_TRUE(press(panel, Qt::Key_Up));
        EXPECT_TRUE(panel.isRowVisible(last));
    }
}

TEST(VariableAutocompletePanelTest, ClickChoosesTheRow)
{
    VariableAutocompletePanel panel;
    panel.updateSuggestions(rows({SuggestionKind::system, SuggestionKind::custom}),
                            AutocompleteLevel::rootVariables());
    panel.show();
    QString chosen;
    panel.onSelect = [&](const AutocompleteSuggestion& s) { chosen = s.insertText; };
    int dismissed = 0;
    panel.onDismiss = [&] { ++dismissed; };
    QTest::mouseClick(panel.rowWidget(1), Qt::LeftButton);
    EXPECT_EQ(chosen, QStringLiteral("row1"));
    EXPECT_EQ(panel.model().selectedIndex, 1);
    EXPECT_TRUE(press(panel, Qt::Key_Escape));
    // The count began before the click, so this also shows that choosing a row does not call
    // onDismiss.
    EXPECT_EQ(dismissed, 1);
}
