// A text held narrow or wide must behave as the QString it stands for:
// equal, hashed alike and read back the same, whichever way it was made.
#include "text/CompactText.h"
#include "text/TextUtil.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// One sample text and the storage form expected of it: `narrow` is what isLatin1() must return,
// true when no UTF-16 unit is above 0xFF. `name` labels failures and is also the value looked up
// in the hash test.
struct Kind {
    const char* name;
    QString text;
    bool narrow;
};

// The samples sit on both sides of the limit: U+00FF still counts as narrow, U+0100 no longer
// does. Keep the texts distinct, because in the hash test a repeated text would overwrite the
// earlier entry's name and fail its lookup.
std::vector<Kind> kinds()
{
    return {
        {"empty", QString(), true},
        {"ASCII", QStringLiteral("Deploy {{service}} / \"now\""), true},
        {"Latin-1 accents", QStringLiteral("Café naïve ¿qué? ÿ ß µ") + QChar(0xA0), true},
        {"control characters",
         QStringLiteral("a") + QChar(0) + QChar(0x01) + QStringLiteral("\t\n\r") + QChar(0x1F) +
             QChar(0x7F) + QChar(0x80) + QChar(0x9F),
         true},
        {"one character beyond Latin-1", QStringLiteral("café ") + QChar(0x100), false},
        {"beyond Latin-1", QStringLiteral("café € ✓ 日本"), false},
        {"outside the BMP", QString::fromUtf16(u"ok \U0001F600"), false},
        {"a lone surrogate", QStringLiteral("a") + QChar(0xD800), false},
    };
}

TEST(CompactTextTest, EveryKindOfTextReadsBackAsItsQString)
{
    for (const Kind& kind : kinds()) {
        const QByteArray utf8 = kind.text.toUtf8();
        const CompactText made(kind.text);
        // The length is passed in bytes, so the sample with an embedded NUL is not cut short
        // there.
        const CompactText read = CompactText::fromUtf8(utf8.constData(), utf8.size());
        // A lone surrogate has no UTF-8: only the QString route can make it.
        const bool hasUtf8 = QString::fromUtf8(utf8) == kind.text;
        std::vector<const CompactText*> forms = {&made};
        if (hasUtf8)
            forms.push_back(&read);
        for (const CompactText* text : forms) {
            EXPECT_EQ(text->isLatin1(), kind.narrow) << kind.name;
            EXPECT_EQ(text->toString(), kind.text) << kind.name;
            // Sizes count UTF-16 units in either form: "ok " and the emoji make 5, though their
            // UTF-8 takes 7 bytes.
            EXPECT_EQ(text->size(), kind.text.size()) << kind.name;
            EXPECT_EQ(text->isEmpty(), kind.text.isEmpty()) << kind.name;
            EXPECT_TRUE(*text == kind.text) << kind.name;
            EXPECT_TRUE(kind.text == *text) << kind.name;
            // Both sides need the same seed, since the hash depends on it as well as on the text.
            EXPECT_EQ(qHash(*text, 7), qHash(kind.text, 7)) << kind.name;
        }
        if (hasUtf8) {
            EXPECT_TRUE(made == read) << kind.name;
            EXPECT_EQ(qHash(made, 3), qHash(read, 3)) << kind.name;
        }
    }
}

TEST(CompactTextTest, TextsThatDifferAnywhereCompareUnequal)
{
    for (const Kind& a : kinds()) {
        for (const Kind& b : kinds()) {
            const bool same = a.text == b.text;
            EXPECT_EQ(CompactText(a.text) == CompactText(b.text), same) << a.name << " " << b.name;
            EXPECT_EQ(CompactText(a.text) == b.text, same) << a.name << " " << b.name;
        }
        // The last character changed, and one more at the end.
        if (a.text.isEmpty())
            continue;
        QString changed = a.text;
        // Flipping the lowest bit always gives a different unit, and one on the same side of the
        // 0xFF limit: 0xA0 becomes 0xA1, 0x100 becomes 0x101. Length and form stay equal, so only
        // comparing the contents can tell the texts apart.
        changed.back() = QChar(changed.back().unicode() ^ 1);
        EXPECT_FALSE(CompactText(a.text) == CompactText(changed)) << a.name;
        EXPECT_FALSE(CompactText(a.text) == changed) << a.name;
        EXPECT_FALSE(CompactText(a.text) == CompactText(a.text + QLatin1Char('x'))) << a.name;
    }
}

TEST(CompactTextTest, EqualTextsFindEachOtherInAHash)
{
    QHash<CompactText, QString> byText;
    for (const Kind& kind : kinds())
        byText.insert(CompactText(kind.text), QString::fromLatin1(kind.name));
    for (const Kind& kind : kinds()) {
        const QByteArray utf8 = kind.text.toUtf8();
        if (QString::fromUtf8(utf8) != kind.text)
            continue;
        // The keys were made from QStrings and the lookup key from UTF-8, so a hit needs both hash
        // and equality to agree across the two routes. A miss yields an empty QString, which
        // matches no name.
        EXPECT_EQ(byText.value(CompactText::fromUtf8(utf8.constData(), utf8.size())),
                  QString::fromLatin1(kind.name));
    }
}

TEST(CompactTextTest, OnlyCopiesShareTheirText)
{
    for (const Kind& kind : kinds()) {
        if (kind.text.isEmpty())
            continue;
        const CompactText text(kind.text);
        const CompactText copy = text;
        EXPECT_TRUE(copy.isSharedWith(text)) << kind.name;
        EXPECT_EQ(copy.buffer(), text.buffer()) << kind.name;
        // This QString constructor copies the characters, so the text is equal but comes from a
        // separate buffer.
        const CompactText equal(QString(kind.text.constData(), kind.text.size()));
        EXPECT_FALSE(equal.isSharedWith(text)) << kind.name;
        CompactText edited = copy;
        // Assigning replaces what `edited` holds and must leave `copy` still sharing with `text`.
        edited = kind.text + QLatin1Char('!');
        EXPECT_FALSE(edited.isSharedWith(text)) << kind.name;
        EXPECT_TRUE(copy.isSharedWith(text)) << kind.name;
    }
}

TEST(CompactTextTest, BlankInEitherForm)
{
    // U+00A0 and U+0085 test blanks in the narrow form, U+2028 and U+3000 in the wide one. The
    // last three rows show that a single visible character is enough to make a text not blank.
    const struct {
        QString text;
        bool blank;
    } cases[] = {
        {QString(), true},
        {QStringLiteral(" \t\r\n"), true},
        {QString(QChar(0xA0)) + QChar(0x85), true},
        {QString(QChar(0x2028)) + QChar(0x3000), true},
        {QStringLiteral(" x "), false},
        {QStringLiteral("\n") + QChar(0xE9), false},
        {QStringLiteral(" ") + QChar(0x4E2D), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::isBlank(CompactText(c.text)), c.blank) << c.text.toStdString();
}

} // namespace
