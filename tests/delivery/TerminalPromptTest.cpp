// What each login shell gets from a terminal launch: its route and what
// becomes of a text of one line, of several lines and with a tab.
#include "delivery/TerminalPrompt.h"

#include "platform/linux/SystemTerminalLauncher.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using Landing = TerminalPrompt::Landing;
using Route = TerminalLauncher::PromptRoute;

// Each row runs the chain a launch depends on: the launcher turns a shell path into a route, the
// route and a text give a landing, and the landing decides whether there is a refusal to show.
TEST(TerminalPromptTest, EachLoginShellGetsWhatItsPromptLineHolds)
{
    struct Case {
        std::optional<QString> shell;
        // The name expected from shellName(): the last part of the path, or sh where there is no
        // path.
        const char* name;
        Route route;
        Landing oneLine, severalLines, tab;
    };
    constexpr Landing editor = Landing::lineEditor;
    const Case cases[] = {
        {"/usr/bin/zsh", "zsh", Route::LineEditor, editor, editor, editor},
        {"/bin/bash", "bash", Route::LineEditor, editor, editor, editor},
        {"/usr/bin/fish", "fish", Route::LineEditor, editor, editor, editor},
        {"/bin/dash", "dash", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/bin/sh", "sh", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/bin/ksh93", "ksh93", Route::PasteAscii, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/bin/mksh", "mksh", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/bin/tcsh", "tcsh", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/bin/csh", "csh", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/bin/posh", "posh", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/usr/bin/yash", "yash", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        {"/usr/bin/nu", "nu", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
        // No account record: the system's shell.
        {std::nullopt, "sh", Route::Paste, Landing::pasted, Landing::severalLines,
         Landing::controlCharacters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is empty, so variables of the machine running the tests can't sway the
        // name or the route.
        const SystemTerminalLauncher launcher(c.shell, QProcessEnvironment());
        EXPECT_EQ(launcher.shellName(), QString::fromLatin1(c.name));
        EXPECT_EQ(launcher.promptRoute(), c.route);
        // Takes the launcher's own route, not the one in the table, so a wrong route also shows up
        // in the landings below.
        const auto landing = [&](const char* text) {
            return TerminalPrompt::landing(launcher.promptRoute(), QString::fromUtf8(text));
        };
        EXPECT_EQ(landing("touch PWN1"), c.oneLine);
        // On a paste route the line break would act as Return and run the first command before the
        // user has agreed, hence severalLines.
        EXPECT_EQ(landing("touch PWN1\necho done > PWN2"), c.severalLines);
        // C++ turns \t into a real tab, so this text holds a control character but no line break.
        EXPECT_EQ(landing("printf 'a\tb'"), c.tab);
        // A refusal exists just where the text is held back: dash gives severalLines and so a
        // message, zsh gives lineEditor and so none.
        EXPECT_EQ(TerminalPrompt::refusal(c.severalLines, launcher.shellName()).has_value(),
                  c.severalLines != editor);
        EXPECT_FALSE(TerminalPrompt::refusal(c.oneLine, launcher.shellName()).has_value());
    }
}

// Every character that splits the approval's preview into lines is a line
// break here too; other control characters, C1 and DEL included, are keys.
TEST(TerminalPromptTest, LineBreaksAndControlCharactersOfAPastedText)
{
    struct Case {
        const char* text;
        Landing landing;
    };
    // Line breaks are judged before control characters: "a\tb\nc" holds both and counts as
    // severalLines. An empty text is pasted like any plain line, and so are a no-break space, an
    // emoji and a backslash.
    const Case cases[] = {
        {"", Landing::pasted},
        {"echo \u00e9t\u00e9 \u00a0 \U0001F600 'a \\ b'", Landing::pasted},
        {"a\rb", Landing::severalLines},
        {"a\vb", Landing::severalLines},
        {"a\fb", Landing::severalLines},
        {"a\u0085b", Landing::severalLines},
        {"a\u2029b", Landing::severalLines},
        {"a\tb\nc", Landing::severalLines},
        {"a\x1b[200~b", Landing::controlCharacters},
        {"a\x7f", Landing::controlCharacters},
        {"a\u009b", Landing::controlCharacters},
        {"a\x04", Landing::controlCharacters},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalPrompt::landing(Route::Paste, QString::fromUtf8(c.text)), c.landing)
            << c.text;
}

// A terminal in canonical mode hands the shell 4,095 bytes of a line,
// counted in UTF-8; a line editor takes a line of any length.
TEST(TerminalPromptTest, ALineLongerThanATerminalLineIsNotPasted)
{
    struct Case {
        QString text;
        Landing landing;
    };
    // U+00E9 takes two bytes in UTF-8 and U+6F22 three. So 2,047 of the first plus one C make
    // 4,095 bytes and fit, while 2,048 of them make 4,096 and don't, though both texts are 2,048
    // characters long. The last row is too long as well, but its line break decides first.
    const Case cases[] = {
        {QString(4095, u'C'), Landing::pasted},
        {QString(4096, u'C'), Landing::tooLong},
        {QString(1365, QChar(0x6f22)), Landing::pasted},         // 4,095 bytes
        {QString(1365, QChar(0x6f22)) + u'C', Landing::tooLong}, // 4,096 bytes
        {QString(2047, QChar(0xe9)) + u'C', Landing::pasted},
        {QString(2048, QChar(0xe9)), Landing::tooLong},
        {QString(5000, u'C') + u'\n', Landing::severalLines},
    };
    for (const Case& c : cases) {
        // This is the length in UTF-16 units, not the bytes that the limit counts: 1,365 for the
        // first row of U+6F22.
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(TerminalPrompt::landing(Route::Paste, c.text), c.landing);
        // The line editor's route takes every row, even the one that ends in a line break.
        EXPECT_EQ(TerminalPrompt::landing(Route::LineEditor, c.text), Landing::lineEditor);
    }
}

// ksh93's line editor can lose part of a pasted line of characters outside
// ASCII, whatever name it goes by; mksh's keeps it.
TEST(TerminalPromptTest, Ksh93GetsNoCharacterOutsideAscii)
{
    QTemporaryDir dir;
    struct Case {
        const char* program;
        const char* name;
        Route route;
    };
    // The name ksh appears twice with different programs behind it, so the route has to come from
    // the program the link leads to: PasteAscii for ksh93, Paste for mksh.
    const Case cases[] = {{"ksh93", "ksh", Route::PasteAscii},
                          {"ksh93", "ksh93", Route::PasteAscii},
                          {"mksh", "ksh", Route::Paste}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " as " + c.name);
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(c.program));
        ASSERT_FALSE(program.isEmpty()) << "scripts/install-deps.sh installs " << c.program;
        const QString link = dir.filePath(QString::fromLatin1(c.name));
        // Two cases share the link name ksh, and QFile::link doesn't replace an existing file.
        // Without this the mksh case would stop at the assertion below. Where there is no link
        // yet, the failed removal doesn't matter.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(program, link));
        const SystemTerminalLauncher launcher(link, QProcessEnvironment());
        EXPECT_EQ(launcher.promptRoute(), c.route);
    }
    struct Text {
        const char* text;
        Landing landing;
    };
    // The check for characters outside ASCII comes last: a line break or a tab in the same text
    // decides the landing before it.
    const Text texts[] = {{"touch plain", Landing::pasted},
                          {"touch \u00e9t\u00e9", Landing::nonAscii},
                          {"echo \u6f22\nls", Landing::severalLines},
                          {"echo \u6f22\t", Landing::controlCharacters}};
    for (const Text& t : texts)
        EXPECT_EQ(TerminalPrompt::landing(Route::PasteAscii, QString::fromUtf8(t.text)), t.landing)
            << t.text;
    // The same text is pasted on the plain route, so the limit belongs to PasteAscii alone.
    EXPECT_EQ(TerminalPrompt::landing(Route::Paste, QString::fromUtf8("touch \u00e9t\u00e9")),
              Landing::pasted);
    // The shell's name goes into the message as given, here ksh, the name the user knows, even
    // where the program is ksh93.
    EXPECT_EQ(TerminalPrompt::refusal(Landing::nonAscii, QStringLiteral("ksh")),
              QStringLiteral("Your login shell, ksh, can lose part of a pasted line that holds "
                             "characters outside ASCII, and run the rest when you press Return, so "
                             "Quillory didn\u2019t paste it. The text is on the clipboard."));
}
