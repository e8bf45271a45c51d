/*
 * Checks how a snippet's description is folded to one line, edited in its row and shown on a card.
 * The expected strings fix the folding and the cut for length, and signal spies count what an edit
 * reports. The widgets are driven by emitting the line edit's own signals, so no window has to be
 * shown.
 */
#include "ColorTestSupport.h"

#include "editor/SnippetDescriptionViews.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace SnippetDescriptionViews;

TEST(DescriptionViewsTest, NormalisedToOneLine)
{
    struct Case {
        QString input, normalised;
    };
    // In the first case the ends are trimmed and a run of line breaks becomes one space, while
    // typed spaces stay: "\r\n" gives one space, and "\n\n " gives two, one for the breaks and one
    // typed.
    const Case cases[] = {
        {QStringLiteral("  one\r\ntwo  words\n\n three \u2028four "),
         QStringLiteral("one two  words  three  four")},
        {QStringLiteral(" \n \t"), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalized(c.input), c.normalised) << c.input.toStdString();
    // The limit is 140 characters with the ellipsis counted: 141 become 139 and the "…".
    EXPECT_EQ(shownLine(QString(140, u'a')), QString(140, u'a'));
    EXPECT_EQ(shownLine(QString(141, u'a')), QString(139, u'a') + QStringLiteral("…"));
}

TEST(DescriptionViewsTest, EditingCommitsOnlyChanges)
{
    EditorRow row(QStringLiteral("same"), true);
    QSignalSpy spy(&row, &EditorRow::descriptionChanged);
    row.commit();
    EXPECT_EQ(spy.count(), 0);
    // QLineEdit::setText doesn't emit textEdited, so the test emits it by hand to stand for
    // typing. The two signals together must lead to one report, with the folded text.
    row.field()->setText(QStringLiteral(" two\nlines "));
    emit row.field()->textEdited(row.field()->text());
    emit row.field()->returnPressed();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("two lines"));
    EXPECT_EQ(row.field()->accessibleName(), QStringLiteral("Description"));
    // A typed line that needs no folding is reported too.
    EditorRow typed(QString(), true);
    QSignalSpy typedSpy(&typed, &EditorRow::descriptionChanged);
    typed.field()->setText(QStringLiteral("Hello"));
    emit typed.field()->textEdited(typed.field()->text());
    emit typed.field()->returnPressed();
    ASSERT_EQ(typedSpy.count(), 1);
    EXPECT_EQ(typedSpy.at(0).at(0).toString(), QStringLiteral("Hello"));
    EditorRow empty(QString(), true);
    EXPECT_EQ(empty.field()->accessibleName(),
              QStringLiteral("Add description, will not be copied"));
    EXPECT_EQ(empty.field()->placeholderText(),
              QStringLiteral("Add description (will not be copied)…"));
}

TEST(DescriptionViewsTest, ReadOnlyLineAndCardSubtitle)
{
    EditorRow blank(QStringLiteral("  \n "), false);
    EXPECT_TRUE(blank.line()->isHidden());
    EXPECT_EQ(blank.sizeHint().height(), 0);
    CardSubtitle subtitle(QString(141, u'b'));
    EXPECT_EQ(subtitle.text(), QString(139, u'b') + QStringLiteral("…"));
    // Only the visible text is cut; a screen reader gets all 141 characters.
    EXPECT_EQ(subtitle.accessibleName(), QStringLiteral("Description: ") + QString(141, u'b'));
    // A QLabel left to guess the format could read a description holding tags as rich text.
    EXPECT_EQ(subtitle.textFormat(), Qt::PlainText);
    subtitle.setDescription(QStringLiteral(" "));
    EXPECT_TRUE(subtitle.isHidden());
}
