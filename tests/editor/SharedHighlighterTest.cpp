// The highlighter's thread as the previews' render queue: the order of its
// lanes, keyed jobs that replace each other or are cancelled, the bound on a
// lane, the background walk, and a shutdown that drops what waits.
#include "editor/SharedHighlighter.h"
#include "support/BlockedHighlighter.h"
#include "support/ManualTimers.h"
#include "support/TestEnvironment.h"

#include "editor/SyntaxColoring.h"

#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Lane = SharedHighlighter::Lane;

void waitUntilIdle(const SharedHighlighter& highlighter,
                   std::source_location where = std::source_location::current())
{
    testenv::waitFor([&] { return highlighter.isIdle(); }, where);
}

TEST(SharedHighlighterQueue, LanesRunInOrderAndAKeyKeepsOnlyItsNewestJob)
{
    SharedHighlighter highlighter;
    BlockedHighlighter blocked(highlighter);
    const SharedHighlighter::Key card = SharedHighlighter::newKey();
    const SharedHighlighter::Key gone = SharedHighlighter::newKey();
    highlighter.queue(SharedHighlighter::newKey(), Lane::saved, blocked.noting("saved"));
    highlighter.queue(card, Lane::visible, blocked.noting("card, old"));
    highlighter.queue(SharedHighlighter::newKey(), Lane::visible, blocked.noting("other card"));
    highlighter.queue(card, Lane::visible, blocked.noting("card, new"));
    highlighter.queue(gone, Lane::visible, blocked.noting("scrolled away"));
    highlighter.cancel(gone);
    auto steps = std::make_shared<int>(0);
    highlighter.setBackgroundWalk([&blocked, steps]() -> std::optional<SharedHighlighter::Work> {
        if (*steps == 2)
            return std::nullopt;
        return blocked.noting(QStringLiteral("walk %1").arg(++*steps));
    });
    EXPECT_FALSE(highlighter.isIdle());
    blocked.release();
    waitUntilIdle(highlighter);
    EXPECT_EQ(blocked.ran(), (QStringList{"other card", "card, new", "saved", "walk 1", "walk 2"}));
}

TEST(SharedHighlighterQueue, ALaneDropsItsOldestJobsBeyondItsBound)
{
    SharedHighlighter highlighter;
    BlockedHighlighter blocked(highlighter);
    for (int i = 0; i < SharedHighlighter::maxWaiting + 10; ++i)
        highlighter.queue(SharedHighlighter::newKey(), Lane::saved,
                          blocked.noting(QString::number(i)));
    blocked.release();
    waitUntilIdle(highlighter);
    const QStringList ran = blocked.ran();
    ASSERT_EQ(ran.size(), SharedHighlighter::maxWaiting);
    EXPECT_EQ(ran.first(), QStringLiteral("10"));
}

TEST(SharedHighlighterQueue, ShutdownDropsWhatWaitsAndLetsTheRunningJobFinish)
{
    SharedHighlighter highlighter;
    BlockedHighlighter blocked(highlighter);
    for (int i = 0; i < 100; ++i)
        highlighter.queue(SharedHighlighter::newKey(), Lane::visible, blocked.noting("queued"));
    highlighter.setBackgroundWalk(
        [&blocked] { return std::optional<SharedHighlighter::Work>(blocked.noting("walk")); });
    const QFuture<std::optional<StyledText>> request =
        highlighter.highlightedText(QStringLiteral("x"), ColorScheme::Dark, 15, 0.85);
    std::thread quitting([&] { highlighter.shutdown(); });
    // The waiting request is given up before the shutdown waits for the job
    // under way.
    testenv::waitFor([&] { return request.isCanceled(); });
    blocked.release();
    quitting.join();
    EXPECT_TRUE(blocked.ran().isEmpty());
    EXPECT_TRUE(highlighter.isIdle());
    const QFuture<std::optional<StyledText>> late =
        highlighter.highlightedText(QStringLiteral("x"), ColorScheme::Dark, 15, 0.85);
    EXPECT_TRUE(late.isCanceled()) << "a request after the shutdown is dropped at once";
}

TEST(SharedHighlighterEngine, StartsWithTheFirstCodeToColour)
{
    SharedHighlighter highlighter;
    const std::optional<StyledText> prose =
        highlighter
            .highlightedText(QStringLiteral("Only prose, {{name}}"), ColorScheme::Dark, 15, 0.85)
            .result();
    ASSERT_TRUE(prose);
    EXPECT_FALSE(highlighter.hasScriptEngine()) << "prose needs no script";
    const std::optional<StyledText> code =
        highlighter
            .highlightedText(QStringLiteral("```python\nx = 1\n```"), ColorScheme::Dark, 15, 0.85)
            .result();
    ASSERT_TRUE(code);
    EXPECT_TRUE(highlighter.hasScriptEngine());
    EXPECT_NE(code->styleAt(4).foreground, code->styleAt(0).foreground) << "the 1 is coloured";
}

// The engine ends after a rest with nothing to colour, not while work runs,
// and the next code starts it again.
TEST(SharedHighlighterEngine, EndsAfterARestAndStartsAgainForTheNextCode)
{
    ManualTimers timers;
    SharedHighlighter highlighter({}, &timers);
    const auto colour = [&highlighter] {
        return highlighter
            .highlightedText(QStringLiteral("```python\nx = 1\n```"), ColorScheme::Dark, 15, 0.85)
            .result();
    };
    const auto restBegins = [&timers](std::source_location where =
                                          std::source_location::current()) {
        testenv::waitFor([&] { return timers.waiting() == 1; }, where);
    };
    const std::optional<StyledText> first = colour();
    ASSERT_TRUE(first);
    restBegins();
    timers.advance(SharedHighlighter::engineRestMsecs - 1);
    waitUntilIdle(highlighter);
    EXPECT_TRUE(highlighter.hasScriptEngine()) << "not rested long enough";

    {
        BlockedHighlighter blocked(highlighter);
        timers.advance(1);
        blocked.release();
        waitUntilIdle(highlighter);
        EXPECT_TRUE(highlighter.hasScriptEngine()) << "work ran when the rest ran out";
    }
    restBegins(); // again after that work
    timers.advance(SharedHighlighter::engineRestMsecs);
    testenv::waitFor([&] { return !highlighter.hasScriptEngine(); });

    EXPECT_EQ(colour(), first);
    EXPECT_TRUE(highlighter.hasScriptEngine());
}

} // namespace

namespace {

// How many differently coloured runs the code of `styled` has past its
// first `skip` characters.
int colourCount(const StyledText& styled, qsizetype skip)
{
    QSet<QString> colours;
    for (const StyledText::Run& run : styled.runs()) {
        if (run.start >= skip && run.style.foreground)
            colours.insert(run.style.foreground->toQColor().name());
    }
    return int(colours.size());
}

} // namespace

// One limit for every view: a code block is coloured, however long, while the
// whole text is no longer than the editor colours; past it no view colours it,
// even a block short enough to colour on its own.
TEST(SharedHighlighterEngine, CodeIsColouredUpToTheOneLimitInEveryView)
{
    SharedHighlighter highlighter;
    const QString line = QStringLiteral("    total += values[i] * 2  # step\n");
    struct Case {
        const char* what;
        qsizetype length;
        bool colored;
    };
    for (const Case& c : {Case{"a block of 300,000 characters", 300'000, true},
                          Case{"the same block in a text past the limit",
                               SyntaxColoring::longestColoredText + line.size(), false}}) {
        SCOPED_TRACE(c.what);
        const QString intro = QStringLiteral("Run this:\n");
        QString text = intro + QStringLiteral("```python\n");
        while (text.size() + line.size() + 3 <= 300'000)
            text += line;
        text += QStringLiteral("```");
        text += QStringLiteral("\n") + QString(c.length - text.size() - 1, u'x');
        ASSERT_EQ(text.size() > SyntaxColoring::longestColoredText, !c.colored);

        QFuture<std::optional<StyledText>> card =
            highlighter.highlightedText(text, ColorScheme::Light, 15, 0.8);
        testenv::waitFor([&] { return card.isFinished(); });
        ASSERT_TRUE(card.result().has_value());
        EXPECT_EQ(colourCount(*card.result(), intro.size()) > 2, c.colored) << "card and read view";
        // The editor asks for no colouring past the limit.
        if (c.colored) {
            QFuture<StyledText> editor =
                highlighter.editorColoring(text, ColorScheme::Light, 15, -1, 0.8);
            testenv::waitFor([&] { return editor.isFinished(); });
            EXPECT_GT(colourCount(editor.result(), intro.size()), 2) << "editor";
        }
    }
}

// The rendering of a text without code fences holds the text itself, not a
// copy: the read view of a snippet of megabytes holds it once.
TEST(SharedHighlighterEngine, ARenderingOfATextWithoutFencesSharesTheText)
{
    struct Case {
        const char* what;
        QString text;
        bool coloured;
    };
    const Case cases[] = {
        {"prose with a token", QString::fromUtf8("Dear {{name}},\n\nthanks for **this**.\n"), true},
        {"lines too long to colour", QStringLiteral("a line of the log\n").repeated(30000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<StyledText> rendering = SharedHighlighter::highlightedTextNow(
            c.text, ColorScheme::Light, 15, 0.8, c.coloured, SyntaxColoring::CodeColorer());
        ASSERT_TRUE(rendering);
        EXPECT_EQ(rendering->text(), c.text);
        EXPECT_TRUE(rendering->text().isSharedWith(c.text));
    }
}
