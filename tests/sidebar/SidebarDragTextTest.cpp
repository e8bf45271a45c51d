// The tree drag text: writing, reading and the same-process check.
#include "sidebar/SidebarDragText.h"
#include "sidebar/DragOrigin.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both ids are written in lower case and hold hex letters, so a text that was not turned to upper
// case would differ from the expected one.
const QUuid A = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
const QUuid B = QUuid::fromString(QStringLiteral("ffffffff-0000-4000-8000-123456789abc"));

} // namespace

TEST(SidebarDragText, ItemsAreUpperCaseUuidsJoinedBySemicolons)
{
    EXPECT_EQ(SidebarDragText::itemText(SidebarSelection::folder(A)),
              "folder:0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(SidebarDragText::itemText(SidebarSelection::prompt(B)),
              "prompt:FFFFFFFF-0000-4000-8000-123456789ABC");

    // The items read back are compared as a set, so the test does not depend on the order in which
    // join writes them.
    const SidebarSelectionSet both = {SidebarSelection::folder(A), SidebarSelection::prompt(B)};
    const QString text = SidebarDragText::join(both);
    EXPECT_EQ(text.count(u';'), 1);
    const QList<SidebarSelection> back = SidebarDragText::parse(text);
    EXPECT_EQ(SidebarSelectionSet(back.begin(), back.end()), both);
}

TEST(SidebarDragText, ReaderSkipsPiecesThatNameNothing)
{
    const QString a = A.toString(QUuid::WithoutBraces).toUpper();
    const QString aLower = A.toString(QUuid::WithoutBraces);
    struct Case {
        QString text;
        QList<SidebarSelection> expected;
    };
    // The prefix must match in case, the hex digits need not. Empty pieces are skipped, and a bad
    // piece does not spoil the good ones after it: "Prompt:" is dropped and the folder behind it
    // is still read. Blanks and braces are not stripped, an id one digit short (35 of 36
    // characters) is refused, and a repeated item is kept twice.
    const Case cases[] = {
        {"prompt:" + aLower, {SidebarSelection::prompt(A)}},
        {"folder:" + a + ";", {SidebarSelection::folder(A)}},
        {";;prompt:" + a, {SidebarSelection::prompt(A)}},
        {"Prompt:" + a + ";folder:" + a, {SidebarSelection::folder(A)}},
        {" prompt:" + a, {}},
        {"prompt:" + a + " ", {}},
        {"prompt:{" + a + "}", {}},
        {"prompt:" + a.left(35), {}},
        {"prompt:" + a.left(8) + "X" + a.mid(9), {}},
        {"prompt:" + QString(a).replace(u'-', u'_'), {}},
        {"list:" + a, {}},
        {"", {}},
        {"prompt:" + a + ";prompt:" + a,
         {SidebarSelection::prompt(A), SidebarSelection::prompt(A)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidebarDragText::parse(c.text), c.expected) << c.text.toStdString();
}

TEST(SidebarDragText, DropsAreTakenOnlyFromThisProcess)
{
    // The caller owns the returned object. "prompt:x" names no valid item, which shows that
    // fromMimeData hands the text on without parsing it.
    std::unique_ptr<QMimeData> ours(SidebarDragText::mimeData("prompt:x"));
    EXPECT_EQ(ours->text(), "prompt:x");
    EXPECT_EQ(SidebarDragText::fromMimeData(ours.get()), QString("prompt:x"));

    QMimeData foreign;
    // The text is the same as above but carries no origin mark, so the text alone must not be
    // enough.
    foreign.setText("prompt:x");
    EXPECT_FALSE(SidebarDragText::fromMimeData(&foreign));
    // Now the mark is present with another value: the check has to compare the value, not just
    // look for the format.
    foreign.setData(DragOrigin::mimeType, "someone-else");
    EXPECT_FALSE(SidebarDragText::fromMimeData(&foreign));
    EXPECT_FALSE(SidebarDragText::fromMimeData(nullptr));
}
