// The editor's text commands on marked-up text: "⟨…⟩" is the selection and
// "‸" the caret, before and after each command.
#include "editor/EditorTextCommands.h"
#include "EditorTestPrinters.h"

#include <gtest/gtest.h>

using namespace EditorTextCommands;

namespace {

// Each mark is a single UTF-16 unit, so removing or inserting one shifts later positions by
// exactly one.
const QChar caretMark(0x2038);
const QChar openMark(0x27E8);
const QChar closeMark(0x27E9);

struct Marked {
    QString text;
    TextRange selection;
};

// A caret mark takes precedence and gives an empty selection. Without one, the text must hold both
// selection marks, as neither index is checked.
Marked parse(const QString& marked)
{
    Marked result;
    result.text = marked;
    if (const qsizetype caret = marked.indexOf(caretMark); caret >= 0) {
        result.text.remove(caret, 1);
        result.selection = {caret, 0};
        return result;
    }
    const qsizetype open = marked.indexOf(openMark);
    const qsizetype close = marked.indexOf(closeMark);
    // The closing mark goes first, so that the index of the opening one still holds when it is
    // removed.
    result.text.remove(close, 1);
    result.text.remove(open, 1);
    // In "x ⟨plain⟩ y" the marks stand at 2 and 8. With the opening mark gone the selection starts
    // at 2, and 8 - 2 - 1 gives the 5 characters of "plain".
    result.selection = {open, close - open - 1};
    return result;
}

// The reverse of parse, so results can be compared as marked strings. The closing mark is inserted
// first because the opening one would shift the selection's end.
QString mark(const QString& text, TextRange selection)
{
    QString result = text;
    if (selection.length == 0)
        return result.insert(selection.location, caretMark);
    result.insert(selection.end(), closeMark);
    return result.insert(selection.location, openMark);
}

// A missing edit leaves the input as it was, so a case whose two strings are equal accepts either
// no edit or one that changes nothing. An edit's range refers to the old text, its selection to
// the text after the replacement.
QString applied(const Marked& input, const std::optional<TextEdit>& edit)
{
    if (!edit)
        return mark(input.text, input.selection);
    QString text = input.text;
    text.replace(edit->range.location, edit->range.length, edit->replacement);
    return mark(text, edit->selection);
}

QString S(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

TEST(EditorTextCommandsTest, WrapCommands)
{
    using K = FormatAction::Kind;
    // A selection that includes its own markers loses them, otherwise new ones go around it and
    // stay outside the selection. "**" alone is too short to be an opening and a closing marker,
    // so it is wrapped like plain text. Italic leaves "**bold**" and "***both***" alone, although
    // both begin and end with an asterisk.
    const struct {
        K kind;
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {K::toggleBold, u"a‸b", u"a**‸**b"},
        {K::toggleBold, u"x ⟨**bold**⟩ y", u"x ⟨bold⟩ y"},
        {K::toggleBold, u"x ⟨plain⟩ y", u"x **⟨plain⟩** y"},
        {K::toggleBold, u"⟨**⟩", u"**⟨**⟩**"},
        {K::toggleItalic, u"‸", u"*‸*"},
        {K::toggleItalic, u"⟨**bold**⟩", u"⟨**bold**⟩"},
        {K::toggleItalic, u"⟨***both***⟩", u"⟨***both***⟩"},
        {K::toggleItalic, u"⟨*it*⟩", u"⟨it⟩"},
        {K::toggleItalic, u"⟨word⟩", u"*⟨word⟩*"},
        {K::toggleInlineCode, u"⟨`code`⟩", u"⟨code⟩"},
        {K::toggleInlineCode, u"⟨`⟩", u"`⟨`⟩`"},
        {K::toggleInlineCode, u"‸x", u"`‸`x"},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        EXPECT_EQ(applied(input, formatWrap(input.text, input.selection, c.kind)), S(c.after))
            << QString::fromUtf16(c.before).toStdString();
    }
}

TEST(EditorTextCommandsTest, LinePrefixes)
{
    using K = LinePrefixKind::Kind;
    // The number beside the kind is the heading level, held to 1 through 6: 9 gives six signs and
    // 0 gives one. An old prefix is replaced, not stacked, but "#nospace" and "* star" do not
    // count as prefixed and keep their first characters. Numbering starts afresh, so 7, 9 and an
    // unnumbered line become 1, 2 and 3. The caret ends after the changed lines, past their final
    // newline if there is one.
    const struct {
        LinePrefixKind kind;
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {{K::heading, 2}, u"⟨- item\nplain⟩\nrest", u"## item\n## plain\n‸rest"},
        {{K::heading, 9}, u"ti‸tle", u"###### title‸"},
        {{K::heading, 0}, u"‸x", u"# x‸"},
        {{K::heading, 1}, u"#nospace‸", u"# #nospace‸"},
        {{K::heading, 3}, u"  ## old‸", u"### old‸"},
        {{K::numbered, 0}, u"⟨7. a\n9. b\nc⟩", u"1. a\n2. b\n3. c‸"},
        {{K::body, 0}, u"> quoted‸", u"quoted‸"},
        {{K::body, 0}, u">quoted‸", u"quoted‸"},
        {{K::body, 0}, u"- [x] done‸", u"done‸"},
        {{K::bullet, 0}, u"* star‸", u"- * star‸"},
        {{K::bullet, 0}, u"‸", u"- ‸"},
        {{K::task, 0}, u"1. one‸", u"- [ ] one‸"},
        {{K::quote, 0}, u"⟨a\n\nb⟩", u"> a\n> \n> b‸"},
        // A block that ends with its newline keeps it, and the caret moves past it.
        {{K::bullet, 0}, u"⟨one\n⟩two", u"- one\n‸two"},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        EXPECT_EQ(applied(input, applyLinePrefix(input.text, input.selection, c.kind)), S(c.after))
            << QString::fromUtf16(c.before).toStdString();
    }
}

TEST(EditorTextCommandsTest, MonospaceBlock)
{
    // One line is wrapped in place and keeps its indentation, though unwrapping drops it; several
    // lines get fences on lines of their own. The fences to remove may lie outside the selection,
    // and "text" counts as a plain fence while "python" does not, so there a new block is nested
    // inside. Inline backticks are dropped in the multi-line case only: "``a``" keeps its two on
    // each side and gains three, making five. Blank selections stay unchanged.
    const struct {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {u"  indented‸", u"  ```indented```‸"},
        {u"  ```indented```‸", u"indented‸"},
        {u"⟨one\ntwo⟩", u"```\none\ntwo\n```‸"},
        {u"```\n⟨one\ntwo⟩\n```", u"one\ntwo‸"},
        {u"x\n```text\n‸one\n```\ny", u"x\none‸\ny"},
        {u"```python\n⟨one\ntwo⟩\n```", u"```python\n```\none\ntwo\n```‸\n```"},
        {u"⟨\n  \n⟩", u"⟨\n  \n⟩"},
        {u"⟨`a`\nb⟩", u"```\na\nb\n```‸"},
        {u"``a``‸", u"`````a`````‸"},
        {u"‸", u"‸"},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        EXPECT_EQ(applied(input, monospaceBlockEdit(input.text, input.selection)), S(c.after))
            << QString::fromUtf16(c.before).toStdString();
    }
}

TEST(EditorTextCommandsTest, DividerAndCodeBlockStartOnTheirOwnLine)
{
    // A newline is put in front only when the insertion point is not already at the start of a
    // line, so "ab‸cd" gains one and "ab\n‸cd" does not. Selected text is not replaced: for
    // "a⟨bc⟩d" the insertion happens at position 1 and "bcd" follows the caret. The divider brings
    // its own newline after it, the code block does not.
    const struct {
        const char16_t* before;
        const char16_t* divider;
        const char16_t* codeBlock;
    } cases[] = {
        {u"‸", u"---\n‸", u"```go\nx\n```‸"},
        {u"ab‸cd", u"ab\n---\n‸cd", u"ab\n```go\nx\n```‸cd"},
        {u"ab\n‸cd", u"ab\n---\n‸cd", u"ab\n```go\nx\n```‸cd"},
        {u"a⟨bc⟩d", u"a\n---\n‸bcd", u"a\n```go\nx\n```‸bcd"},
    };
    // The language is trimmed and put in lower case, so " Go " gives the "go" seen in the expected
    // texts.
    const QString block = codeBlockText(QStringLiteral(" Go "), QStringLiteral("x"));
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        EXPECT_EQ(applied(input, insertDivider(input.text, input.selection)), S(c.divider));
        EXPECT_EQ(applied(input, codeBlockInsertion(input.text, input.selection, block)),
                  S(c.codeBlock));
    }
    // An empty block yields no edit at all, not even the newline that position 1 would otherwise
    // call for.
    EXPECT_FALSE(codeBlockInsertion(QStringLiteral("a"), {1, 0}, QString()));
}

TEST(EditorTextCommandsTest, CodeBlockText)
{
    // A blank language falls back to "plaintext", and empty code still takes up a line between the
    // fences.
    EXPECT_EQ(codeBlockText(QStringLiteral("  "), QString()),
              QStringLiteral("```plaintext\n\n```"));
    EXPECT_EQ(codeBlockText(QStringLiteral("Python\n"), QStringLiteral("print(1)")),
              QStringLiteral("```python\nprint(1)\n```"));
}

TEST(EditorTextCommandsTest, ListContinuation)
{
    // The new item repeats the indentation, always uses "-" for bullets and starts tasks
    // unchecked. Numbers go up by one without leading zeros, so "007." leads to "8.". The largest
    // signed 64-bit value stays as it is instead of overflowing, and a number too long for that
    // type is followed by 2. Continuing an item with no text removes its prefix and ends the list.
    // The marker comes from the whole line, even with the caret in front of it.
    const struct {
        const char16_t* before;
        const char16_t* after; // nullptr: not a list line
    } cases[] = {
        {u"  3. third‸", u"  3. third\n  4. ‸"},
        {u"- [x] done‸", u"- [x] done\n- [ ] ‸"},
        {u"\t* star‸\nnext", u"\t* star\n\t- ‸\nnext"},
        {u"+ plus‸", u"+ plus\n- ‸"},
        {u"a\n- ‸\nb", u"a\n‸\nb"},
        {u"1. ‸", u"‸"},
        {u"‸- item", u"\n- ‸- item"},
        {u"- it‸em", u"- it\n- ‸em"},
        {u"007. x‸", u"007. x\n8. ‸"},
        {u"99999999999999999999. x‸", u"99999999999999999999. x\n2. ‸"},
        {u"9223372036854775807. x‸", u"9223372036854775807. x\n9223372036854775807. ‸"},
        {u"plain‸", nullptr},
        {u"-nospace‸", nullptr},
        {u"1.x‸", nullptr},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        const auto edit = continueList(input.text, input.selection.location);
        // Tested before S is applied to the expected text, since a null entry stands for no edit,
        // not for an empty result.
        if (!c.after) {
            EXPECT_FALSE(edit) << S(c.before).toStdString();
            continue;
        }
        ASSERT_TRUE(edit) << S(c.before).toStdString();
        EXPECT_EQ(applied(input, edit), S(c.after)) << S(c.before).toStdString();
    }
}

TEST(EditorTextCommandsTest, ClosingATokenReportsCustomVariables)
{
    // The name is trimmed before it is reported. "Date" is closed but not custom, whatever its
    // capitals, so it dismisses without a report. Names with a modifier or arguments, and empty
    // ones, do neither. Only text before the caret counts: in "{{a}}‸b}}" the token is "a", and
    // after two tokens the nearer one is taken.
    const struct {
        const char16_t* before;
        std::optional<QString> reported;
        bool dismisses;
    } cases[] = {
        {u"Hi {{ Client Name }}‸", QStringLiteral("Client Name"), true},
        {u"{{kind [[select]]}}‸ x", QStringLiteral("kind [[select]]"), true},
        {u"{{Date}}‸", std::nullopt, true},
        {u"{{date | upper}}‸", std::nullopt, false},
        {u"{{date(iso)}}‸", std::nullopt, false},
        {u"{{}}‸", std::nullopt, false},
        {u"{{  }}‸", std::nullopt, false},
        {u"{{a}‸", std::nullopt, false},
        {u"x}}‸", std::nullopt, false},
        {u"{{a}}‸b}}", QStringLiteral("a"), true},
        {u"{{a}} {{b}}‸", QStringLiteral("b"), true},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        const ClosedToken closed = closedTokenBeforeCaret(input.text, input.selection.location);
        EXPECT_EQ(closed.customVariable, c.reported) << S(c.before).toStdString();
        EXPECT_EQ(closed.dismissesAutocomplete, c.dismisses) << S(c.before).toStdString();
    }
}

TEST(EditorTextCommandsTest, OpenVariableLocation)
{
    // The result is the index of the first brace of the pair still open at the caret. Closing
    // braces further on do not matter, so "{{na‸me}}" is open at 0, yet a caret between the two
    // closing braces counts as outside. Both opening braces must lie before the caret, and a line
    // break does not end the expression.
    const struct {
        const char16_t* text;
        std::optional<qsizetype> open;
    } cases[] = {
        {u"ab {{‸", 3},         {u"{{na‸me", 0},           {u"{{name}}‸", std::nullopt},
        {u"{{na‸me}}", 0},      {u"{{x}‸}", std::nullopt}, {u"{{a}} {{b‸", 6},
        {u"{‸{", std::nullopt}, {u"plain‸", std::nullopt}, {u"{{a\nb‸", 0},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.text));
        EXPECT_EQ(openVariableLocation(input.text, input.selection.location), c.open)
            << S(c.text).toStdString();
    }
}

TEST(EditorTextCommandsTest, SuggestionInsertion)
{
    auto suggestion = [](const char* insert, bool closes) {
        AutocompleteSuggestion s;
        s.insertText = QString::fromUtf8(insert);
        s.closesExpression = closes;
        return s;
    };
    // The level decides how much of the typed text is replaced. Root variables and input types
    // replace everything after the braces, modifiers only what follows the last pipe. That pipe is
    // rewritten with spaces while earlier ones keep their form: "{{date|trim|" becomes
    // "{{date|trim | case:". With nothing before the pipe, it is dropped. A closing suggestion
    // adds "}}" and leaves the caret after it.
    const struct {
        const char16_t* before;
        AutocompleteSuggestion suggestion;
        AutocompleteLevel level;
        const char16_t* after; // nullptr: nothing inserted
    } cases[] = {
        {u"a {{da‸ b", suggestion("date", false), AutocompleteLevel::rootVariables(),
         u"a {{date‸ b"},
        {u"{{‸", suggestion("clipboard", true), AutocompleteLevel::rootVariables(),
         u"{{clipboard}}‸"},
        {u"{{date | up‸", suggestion("upper", true), AutocompleteLevel::modifierOptions({}),
         u"{{date | upper}}‸"},
        {u"{{date|trim|‸", suggestion("case:", false), AutocompleteLevel::modifierCategories(),
         u"{{date|trim | case:‸"},
        {u"{{|up‸", suggestion("upper", false), AutocompleteLevel::modifierOptions({}),
         u"{{upper‸"},
        {u"{{x [[‸", suggestion("x [[select]]", true), AutocompleteLevel::inputTypes({}),
         u"{{x [[select]]}}‸"},
        {u"{{date | upper‸", suggestion("upper", true), AutocompleteLevel::complete(), nullptr},
    };
    for (const auto& c : cases) {
        const Marked input = parse(S(c.before));
        const auto open = openVariableLocation(input.text, input.selection.location);
        // The location is dereferenced below, so a case without an open expression has to stop the
        // test here.
        ASSERT_TRUE(open);
        const auto edit =
            suggestionInsertion(input.text, *open, input.selection.location, c.suggestion, c.level);
        if (!c.after) {
            EXPECT_FALSE(edit);
            continue;
        }
        EXPECT_EQ(applied(input, edit), S(c.after)) << S(c.before).toStdString();
    }
    // Caret 1 lies between the two opening braces, before any place where a name could start, so
    // nothing may be inserted.
    EXPECT_FALSE(suggestionInsertion(QStringLiteral("{{"), 0, 1, suggestion("x", false),
                                     AutocompleteLevel::rootVariables()));
}

TEST(EditorTextCommandsTest, ContainsNewline)
{
    // Covers the Unicode line and paragraph separators and next line as well as the ASCII breaks.
    // The failure message prints the code as a number, because the characters themselves would be
    // invisible.
    for (const char16_t c : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
        EXPECT_TRUE(containsNewline(QStringLiteral("a") + QChar(c))) << int(c);
    EXPECT_FALSE(containsNewline(QStringLiteral("a\tb c")));
}

TEST(EditorTextCommandsTest, ReplacementEditChangesOnlyWhatDiffers)
{
    // The selection is given in the old text and the expected edit carries it over to the new one.
    struct Case {
        const char* name;
        QString from;
        QString to;
        TextRange selection;
        TextEdit expected;
    };
    const QString block = QStringLiteral(":::description\nD\n:::\n");
    // The two emoji share their first UTF-16 unit and differ only in the second. A plain
    // comparison would replace one unit and split the pair, so the expected range covers both.
    const QString grin = QStringLiteral("\U0001F600"), wink = QStringLiteral("\U0001F609");
    // The shared start is matched first, then the shared end in what remains. For "abXYcd" to
    // "abZcd" both are two long, leaving {2, 2} to become "Z"; a selection from 1 to 5 then ends
    // at 4, which gives {1, 3}. A caret inside removed text moves to where the removal began.
    // Equal texts match completely from the start, so the empty edit sits at the end, 3.
    const Case cases[] = {
        {"block taken out before the caret",
         block + QStringLiteral("Body"),
         QStringLiteral("Body"),
         {block.size() + 4, 0},
         {{0, block.size()}, {}, {4, 0}}},
        {"block taken out after the caret",
         QStringLiteral("Body\n") + block,
         QStringLiteral("Body\n"),
         {2, 0},
         {{5, block.size()}, {}, {2, 0}}},
        {"caret inside what goes",
         QStringLiteral("abXYcd"),
         QStringLiteral("abcd"),
         {3, 0},
         {{2, 2}, {}, {2, 0}}},
        {"selection across the change",
         QStringLiteral("abXYcd"),
         QStringLiteral("abZcd"),
         {1, 4},
         {{2, 2}, QStringLiteral("Z"), {1, 3}}},
        {"same text", QStringLiteral("abc"), QStringLiteral("abc"), {1, 0}, {{3, 0}, {}, {1, 0}}},
        {"one half of a surrogate pair differs", grin, wink, {2, 0}, {{0, 2}, wink, {2, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorTextCommands::replacementEdit(c.from, c.to, c.selection), c.expected)
            << c.name;
}
