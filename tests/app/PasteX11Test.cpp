// Pastes into the program itself under a private X server, from an owner
// that serves one request and exits (xclip -loops 1, as some command-line
// tools and password managers do): the snippet's text and its description
// by the keys, 100 bytes and 64 KB, and the main window's search field by a
// middle click on the X11 selection; and lines dragged from another program
// and dropped there. Each must leave the program running with what was
// offered in the field, on one line in a one-line field; it is copied back
// out to be read. Every wait ends on the X server's word, on the other
// program's word or on its exit.
#include "ProgramUnderX11.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"
#include "text/LineJoin.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace fixtures;

namespace {

// `size` bytes of lines of words.
QByteArray offeredText(int size)
{
    QByteArray text;
    for (int word = 0; text.size() < size; ++word)
        text += QByteArray::number(word, 16) + (word % 12 == 11 ? '\n' : ' ');
    text.truncate(size);
    return text;
}

// A one-line field joins a paste's lines, as it joins a title's.
QByteArray oneLine(const QByteArray& text)
{
    return LineJoin::joinedLines(QString::fromUtf8(text)).toUtf8();
}

class PasteX11Test : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        AppData library;
        library.loosePrompts = {list("Notes", {snippet("A first note")})};
        writeLibrary(library);
        // No tray runs here; the notice that says so would take the keyboard.
        writeSettings("[General]\nquillory.noTrayTold=true\n");
    }

    void TearDown() override
    {
        stop(owner);
        stop(dragSource);
        ProgramUnderX11::TearDown();
    }

    // The program started, its main window active; the window's rectangle.
    void startProgram(QRect& client)
    {
        ASSERT_TRUE(startWindowManager());
        start(app, QStringLiteral(QUILLORY_BINARY), {});
        xcb_window_t window = XCB_WINDOW_NONE;
        ASSERT_TRUE(watch->waitUntil([&] {
            window = watch->shownWindow("Quillory");
            return window != XCB_WINDOW_NONE && watch->activeWindow() == window;
        }));
        client = watch->rootGeometry(window);
    }
    // The search field at the top of the sidebar, below the menu bar.
    static QPoint searchField(const QRect& client)
    {
        return {client.left() + 100, client.top() + 35};
    }

    // Hands `text` to an owner that serves one request and exits, once it
    // holds `selection`.
    void offerOnce(const char* selection, const QByteArray& text)
    {
        QFile file(home.filePath("offered"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const xcb_window_t before = watch->selectionOwner(selection);
        start(owner, "xclip",
              {"-selection", QString::fromLatin1(selection).toLower(), "-loops", "1", "-quiet",
               "-i", file.fileName()});
        ASSERT_TRUE(watch->waitUntil(
            [&] {
                const xcb_window_t now = watch->selectionOwner(selection);
                return now != XCB_WINDOW_NONE && now != before;
            },
            std::chrono::milliseconds(20)))
            << "xclip never took the " << selection;
    }

    void ownerServedAndLeft(const char* what)
    {
        ASSERT_TRUE(testenv::waitForExit(owner))
            << what << ": the paste never asked the owner for its text";
    }

    // The focused field's text, copied out: the program is the clipboard's
    // owner then, and answers with it.
    void expectFieldHolds(const QByteArray& expected, const char* what)
    {
        xdotool({"key", "ctrl+a", "ctrl+c"});
        const bool copied = watch->waitForClipboardText(QString::fromUtf8(expected));
        app.waitForFinished(0); // hears of an exit
        ASSERT_EQ(app.state(), QProcess::Running) << what << ": the program ended";
        EXPECT_TRUE(copied) << what << ": the field does not hold what was offered: "
                            << watch->clipboardText().toStdString();
    }

    QProcess owner;
    QProcess dragSource;
};

} // namespace

TEST_F(PasteX11Test, AnOwnerThatServesOnePasteAndLeavesEndsNothing)
{
    QRect client;
    ASSERT_NO_FATAL_FAILURE(startProgram(client));
    // The library loads after the window shows; the previews of the list on
    // screen go to the cache once it is there, ready for a new snippet.
    const QString previews = environment.value("XDG_DATA_HOME") + "/Quillory/DisplayCache";
    ASSERT_TRUE(watch->waitUntil([&] { return !QDir(previews).isEmpty(QDir::Files); },
                                 std::chrono::milliseconds(20)));

    // A new snippet, from the list's context menu: its text has the keyboard.
    xdotool({"mousemove", QString::number(client.left() + client.width() * 2 / 3),
             QString::number(client.top() + client.height() * 2 / 3), "click", "3"});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->shownUnmanagedWindow("Quillory") != XCB_WINDOW_NONE; }));
    xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(watch->waitUntil(
        [&] { return watch->shownUnmanagedWindow("Quillory") == XCB_WINDOW_NONE; }));

    // A line edit keeps at most this many characters of a paste.
    const int lineEditLimit = QLineEdit().maxLength();
    struct Field {
        const char* what;
        const char* reachedBy;
        bool oneLine;
    };
    const Field fields[] = {
        {"the snippet's text", nullptr, false},
        {"its description", "shift+Tab", true},
    };
    for (const Field& field : fields) {
        if (field.reachedBy)
            xdotool({"key", field.reachedBy});
        for (const int size : {100, 64 * 1024}) {
            const std::string what = std::string(field.what) + ", " + std::to_string(size) + " B";
            const QByteArray offered = offeredText(size);
            ASSERT_NO_FATAL_FAILURE(offerOnce("CLIPBOARD", offered));
            xdotool({"key", "ctrl+v"});
            ASSERT_NO_FATAL_FAILURE(ownerServedAndLeft(what.c_str()));
            ASSERT_NO_FATAL_FAILURE(expectFieldHolds(
                field.oneLine ? oneLine(offered).left(lineEditLimit) : offered, what.c_str()));
        }
    }

    const QByteArray selected = offeredText(100);
    ASSERT_NO_FATAL_FAILURE(offerOnce("PRIMARY", selected));
    const QPoint search = searchField(client);
    xdotool({"mousemove", QString::number(search.x()), QString::number(search.y()), "click", "2"});
    ASSERT_NO_FATAL_FAILURE(ownerServedAndLeft("the search field, by a middle click"));
    expectFieldHolds(oneLine(selected), "the search field, by a middle click");
}

// Lines dragged out of another program over the X server's drag and drop and
// dropped on the sidebar's search field: the field takes them on one line.
TEST_F(PasteX11Test, LinesDroppedFromAnotherProgramGoInOnOneLine)
{
    QRect client;
    ASSERT_NO_FATAL_FAILURE(startProgram(client));
    dragSource.setProcessEnvironment(environment);
    dragSource.setStandardErrorFile(QProcess::nullDevice());
    dragSource.start(QStringLiteral(TEXT_DRAG_SOURCE), {QStringLiteral("d1\nd2\n")});
    ASSERT_TRUE(dragSource.waitForStarted(-1));
    xcb_window_t sourceWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(watch->waitUntil([&] {
        sourceWindow = watch->shownWindow("Drag source");
        return sourceWindow != XCB_WINDOW_NONE;
    }));
    // Away from the search field, which stays in sight.
    xdotool({"windowmove", "--sync", QString::number(sourceWindow),
             QString::number(client.right() - 300), QString::number(client.bottom() - 200)});
    const QPoint from = watch->rootGeometry(sourceWindow).center();
    const QPoint to = searchField(client);

    xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
             "mousedown", "1"});
    // Waits for the source to say `word`, passing over what it says before.
    const auto said = [&](const QByteArray& word) {
        for (;;) {
            while (!dragSource.canReadLine()) {
                if (!testenv::waitForReadyRead(dragSource))
                    return false;
            }
            if (dragSource.readLine().trimmed() == word)
                return true;
        }
    };
    ASSERT_TRUE(said("dragging")) << "the drag never started";
    // Released once the field has said it takes the text: a drag let go
    // before its target's word is a cancelled drag.
    xdotool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
    ASSERT_TRUE(said("taken")) << "the search field never took the drag";
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(said("finished")) << "the drop never ended";

    xdotool({"click", "1"});
    expectFieldHolds("d1 d2", "the search field, by a drop from another program");
}
