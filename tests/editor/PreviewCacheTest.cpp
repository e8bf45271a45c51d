/*
 * Checks the highlight and render caches and the two views that draw from them, the card preview
 * and the read view. Most tests give a view its inputs, wait for the render, then look at the
 * shown text, the generation count and the caches. Views built on the same SharedHighlighter share
 * its caches, so a second view can answer at once from what the first left there. Where the order
 * of renders matters, a BlockedHighlighter holds them back while the inputs change. A finished
 * render still has to reach its view through the event loop, so some checks process events first.
 */
#include "ColorTestSupport.h"

#include "editor/DisplayCache.h"
#include "editor/PreviewCache.h"
#include "editor/SharedHighlighter.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "editor/SnippetHighlightedPreviewView.h"
#include "editor/SyntaxColoring.h"
#include "support/BlockedHighlighter.h"
#include "support/MemoryClipboard.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <memory>

using namespace SnippetHighlightedPreview;

namespace {

class PreviewCacheTest : public ::testing::Test {
protected:
    QString cacheFolder() const { return dir.path() + QStringLiteral("/DisplayCache"); }

    // Must stay declared before highlighter, whose initialiser reads the folder's path through
    // cacheFolder(). Being destroyed in reverse order, the highlighter is also gone before the
    // folder is removed.
    QTemporaryDir dir;
    // Its disk cache is this test's own folder.
    SharedHighlighter highlighter{cacheFolder()};
    MemoryClipboard clipboard;
};

// A request with no override and no fill states. Tests that build cache keys by hand repeat the 15
// and take the palette from here, so these values have to change together.
PreviewRequest request(const QString& content, ColorScheme scheme = ColorScheme::Dark)
{
    return {content, SyntaxPalette{0.8, 0.65, 0.85}, scheme, 15, std::nullopt, std::nullopt};
}

void waitUntilRendered(const View& view,
                       std::source_location where = std::source_location::current())
{
    testenv::waitFor([&] { return !view.shownText().isEmpty() && !view.isPreliminary(); }, where);
}

} // namespace

TEST(PreviewCacheKeyTest, KeysFollowTheirInputs)
{
    const SyntaxPalette p{0.4, 0.65, 0.95};
    auto withIntensity = [&](double v) { return SyntaxPalette{v, 0.65, 0.95}; };
    const QString c = QStringLiteral("text");
    EXPECT_TRUE(highlightCacheKey(c, ColorScheme::Dark, 15).startsWith(QStringLiteral("hlbase:")));
    // The two zeros compare equal but can be written out differently, so the sign must not reach
    // the key.
    EXPECT_EQ(highlightCacheKey(c, ColorScheme::Dark, 0.0),
              highlightCacheKey(c, ColorScheme::Dark, -0.0));
    EXPECT_NE(highlightCacheKey(c, ColorScheme::Dark, 15),
              highlightCacheKey(c, ColorScheme::Light, 15));
    // The palette counts to four decimals: 0.40004 rounds to 0.4000 and 0.40006 to 0.4001, so
    // these keys differ, while 0.40001 and 0.40004 below both round to 0.4000 and share one.
    EXPECT_NE(renderCacheKey(c, ColorScheme::Dark, withIntensity(0.40004), 15),
              renderCacheKey(c, ColorScheme::Dark, withIntensity(0.40006), 15));
    EXPECT_EQ(renderCacheKey(c, ColorScheme::Dark, withIntensity(0.40001), 15),
              renderCacheKey(c, ColorScheme::Dark, withIntensity(0.40004), 15));
    EXPECT_NE(renderCacheKey(c, ColorScheme::Dark, p, 15),
              renderCacheKey(c, ColorScheme::Dark, p, 16));
}

TEST(PreviewCacheKeyTest, CachesHoldEightyEntries)
{
    PreviewCache cache;
    // Five distinct keys more than the limit go in, so exactly five must have been dropped; which
    // ones is not checked.
    for (int i = 0; i < previewCacheLimit + 5; ++i)
        cache.storeRender(QString::number(i), StyledText(QStringLiteral("x"), TextStyle{}));
    int kept = 0;
    for (int i = 0; i < previewCacheLimit + 5; ++i)
        kept += cache.cachedRender(QString::number(i)) ? 1 : 0;
    EXPECT_EQ(kept, previewCacheLimit);
}

TEST(PreviewCacheKeyTest, EachHighlighterHasCachesOfItsOwnThatGoWithIt)
{
    const QString content = QStringLiteral("Intro\n```bash\necho hi\n```");
    const QString highlightKey = highlightCacheKey(content, ColorScheme::Dark, 15);
    const QString renderKey =
        renderCacheKey(content, ColorScheme::Dark, request(content).palette, 15);
    // Held on the heap, so that who else holds it shows.
    const QString coloured = QStringLiteral("coloured ") + QString::number(1);
    auto first = std::make_unique<SharedHighlighter>();
    SharedHighlighter second;
    first->previewCache().storeHighlightAndRender(highlightKey, StyledText(coloured, TextStyle{}),
                                                  renderKey, StyledText(coloured, TextStyle{}));
    EXPECT_TRUE(first->previewCache().cachedHighlight(highlightKey));
    EXPECT_TRUE(first->previewCache().cachedRender(renderKey));
    EXPECT_FALSE(second.previewCache().cachedHighlight(highlightKey));
    EXPECT_FALSE(second.previewCache().cachedRender(renderKey));

    // QString shares its data between copies, so this one counts as detached only when no other
    // copy is left. The cached texts hold copies until the first highlighter is destroyed, which
    // shows that its caches go with it.
    EXPECT_FALSE(coloured.isDetached());
    first.reset();
    EXPECT_TRUE(coloured.isDetached());
}

TEST_F(PreviewCacheTest, ColdPreviewShowsStandInThenRenderingThenServesFromCache)
{
    View view(highlighter, clipboard);
    view.resize(300, 100);
    const QString content = QStringLiteral("# Title\n```python\nx = 1\n```");
    BlockedHighlighter blocked(highlighter);
    // After the request come the line limit, where 0 means none, and whether text can be selected.
    view.setInputs({request(content), 0, false});
    EXPECT_TRUE(view.isPreliminary());
    EXPECT_EQ(view.shownText().text(), QStringLiteral("Title\nx = 1"));
    EXPECT_EQ(view.shownText().styleAt(0).foreground->alpha, 0);
    EXPECT_GT(view.heightForWidth(300), 0);
    blocked.release();
    waitUntilRendered(view);
    EXPECT_EQ(view.generation(), 1);
    EXPECT_EQ(view.shownText().text(), QStringLiteral("Title\nx = 1"));
    EXPECT_TRUE(view.shownText().styleAt(0).font.bold);
    // The base went to disk too.
    EXPECT_TRUE(QFile::exists(
        DisplayCache::previewCacheFilePath(cacheFolder(), content, ColorScheme::Dark, 15)));

    // Same inputs: from the render cache, no new render. A palette change only:
    // from the highlight cache, synchronously.
    View again(highlighter, clipboard);
    // A generation of 0 means this view never asked for a render. The line limit and selection
    // differ from the first view's but are not part of the cache key.
    again.setInputs({request(content), 2, true});
    EXPECT_EQ(again.generation(), 0);
    EXPECT_FALSE(again.isPreliminary());
    PreviewRequest softer = request(content);
    // Intensity is in the render key but not in the highlight key, so the cached base is still
    // found and just needs recolouring. The checks follow without a wait, so that must happen
    // inside setInputs.
    softer.palette.intensity = 0.1;
    again.setInputs({softer, 2, true});
    EXPECT_EQ(again.generation(), 0);
    EXPECT_NE(again.shownText(), view.shownText());
}

TEST_F(PreviewCacheTest, OnlyTheNewestOfTwoQuickRendersIsKept)
{
    View view(highlighter, clipboard);
    view.resize(300, 100);
    const QString first = QStringLiteral("first {{a}}");
    const QString second = QStringLiteral("second {{b}}");
    // Neither render can begin before both have been asked for.
    BlockedHighlighter blocked(highlighter);
    view.setInputs({request(first), 0, false});
    view.setInputs({request(second), 0, false});
    // The generation counts renders asked for, not renders finished.
    EXPECT_EQ(view.generation(), 2);
    blocked.release();
    waitUntilRendered(view);
    // Both renders have finished: the highlighter answers in order.
    testenv::waitFor([&] { return highlighter.isIdle(); });
    EXPECT_EQ(view.shownText().text(), second);
    // A render overtaken by a newer one is dropped before it reaches the caches. In the next test
    // the overtaken render is cached, because there the later text comes from the caches and no
    // newer render is asked for.
    EXPECT_FALSE(highlighter.previewCache().cachedHighlight(
        highlightCacheKey(first, ColorScheme::Dark, 15)));
    EXPECT_TRUE(highlighter.previewCache().cachedHighlight(
        highlightCacheKey(second, ColorScheme::Dark, 15)));
}

// A change, then a change back to a text in the caches while the change's
// render is still to come: the render lands (and is cached) after the text
// shown from the caches, which the view keeps showing.
TEST_F(PreviewCacheTest, AViewShowsTheLastTextItWasGivenWhateverRenderLandsAfterIt)
{
    const QString before = QStringLiteral("Before {{a}}");
    const QString changed = QStringLiteral("Changed {{b}}");
    View card(highlighter, clipboard);
    card.resize(300, 100);
    SnippetHighlightedDocumentView reader(highlighter);
    struct Case {
        const char* what;
        std::function<void(const QString&)> give;
        std::function<QString()> shown;
    };
    const Case cases[] = {
        {"card",
         [&](const QString& text) {
             card.setInputs({request(text), 0, false});
         },
         [&] { return card.isPreliminary() ? QString() : card.shownText().text(); }},
        {"read view",
         [&](const QString& text) {
             reader.setInputs({request(text), QString()});
         },
         [&] { return reader.textView()->toPlainText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the read view would find both texts left by the card's turn, and no render
        // would be pending to land late.
        highlighter.previewCache().clear();
        c.give(before);
        testenv::waitFor([&] { return c.shown() == before; });
        {
            BlockedHighlighter blocked(highlighter);
            c.give(changed);
            // Served from the caches inside the call, while the render of the changed text is
            // still held; it can run once the block below ends.
            c.give(before);
            EXPECT_EQ(c.shown(), before);
        }
        testenv::waitFor([&] {
            return highlighter.isIdle() && highlighter.previewCache().cachedHighlight(
                                               highlightCacheKey(changed, ColorScheme::Dark, 15));
        });
        // The render's answer reaches the GUI thread through the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.shown(), before);
    }
}

// A text whose card shows nothing (all of it hidden) renders to the empty
// text: it takes the place of what the view showed, from a render or from
// the caches, and a text given after it is shown whatever lands later.
TEST_F(PreviewCacheTest, AnEmptyRenderingIsShownAndCachedLikeAnyOther)
{
    const QString visible = QStringLiteral("alpha visible text");
    const QString hidden = QStringLiteral(":::hide\nsecret answer\n:::");
    View card(highlighter, clipboard);
    card.resize(300, 100);
    card.setInputs({request(QString()), 0, true});
    SnippetHighlightedDocumentView reader(highlighter);
    struct Case {
        const char* what;
        std::function<void(const QString&)> give;
        std::function<QString()> shown;
    };
    const Case cases[] = {
        {"card",
         [&](const QString& text) {
             card.setInputs({request(text), 0, true});
         },
         [&] {
             return card.isPreliminary() ? QStringLiteral("(stand-in)") : card.shownText().text();
         }},
        {"read view",
         [&](const QString& text) {
             reader.setInputs({request(text), QString()});
         },
         [&] { return reader.textView()->toPlainText(); }},
    };
    const QString hiddenRender =
        renderCacheKey(hidden, ColorScheme::Dark, request(hidden).palette, 15);
    // Waits on the cache, not on the view: an empty view looks the same whether the empty render
    // has arrived or the text was merely cleared. The lookup must tell a cached empty text from
    // none at all.
    auto rendered = [&](std::source_location where = std::source_location::current()) {
        testenv::waitFor(
            [&] {
                return highlighter.isIdle() &&
                       highlighter.previewCache().cachedRender(hiddenRender);
            },
            where);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        highlighter.previewCache().clear();
        c.give(visible);
        testenv::waitFor([&] { return c.shown() == visible; });
        c.give(hidden);
        rendered();
        QCoreApplication::processEvents();
        EXPECT_EQ(c.shown(), QString());
        // From the caches both ways, and the same inputs again change nothing.
        c.give(visible);
        EXPECT_EQ(c.shown(), visible);
        c.give(hidden);
        EXPECT_EQ(c.shown(), QString());
        c.give(hidden);
        EXPECT_EQ(c.shown(), QString());

        // The empty text's render lands after a text shown from the caches.
        highlighter.previewCache().clear();
        c.give(visible);
        testenv::waitFor([&] { return c.shown() == visible; });
        {
            // Cleared above, the caches no longer hold the hidden text, so its render is held here
            // while the visible text is shown from the caches.
            BlockedHighlighter blocked(highlighter);
            c.give(hidden);
            c.give(visible);
        }
        rendered();
        QCoreApplication::processEvents();
        EXPECT_EQ(c.shown(), visible);
    }
}

TEST_F(PreviewCacheTest, MaxLinesLimitsTheHeight)
{
    View view(highlighter, clipboard);
    view.resize(300, 100);
    const QString content = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix");
    view.setInputs({request(content), 0, false});
    waitUntilRendered(view);
    const int all = view.heightForWidth(300);
    EXPECT_FALSE(view.isTruncated());
    view.setInputs({request(content), 2, false});
    const int two = view.heightForWidth(300);
    EXPECT_TRUE(view.isTruncated());
    EXPECT_LT(two, all / 2);
    EXPECT_GT(two, 0);
    // With no width there is no layout, and -1 says that no height is known.
    EXPECT_EQ(view.heightForWidth(0), -1);

    // A capped view holds only the lines it can show; whether more follow
    // and the height are the same as with the whole text.
    const struct {
        // For six lines, a cap of 5 truncates; 6 shows them all but ends at the last line, so the
        // height is below the whole; 7 is never reached and gives the whole height; 0 is no cap.
        int maxLines;
        bool truncated;
        bool wholeHeight; // else up to the last shown line, without the spacing after it
    } cases[] = {
        {7, false, true}, {6, false, false}, {5, true, false}, {1, true, false}, {0, false, true}};
    for (const auto& c : cases) {
        view.setInputs({request(content), c.maxLines, false});
        EXPECT_EQ(view.isTruncated(), c.truncated) << c.maxLines;
        if (c.wholeHeight)
            EXPECT_EQ(view.heightForWidth(300), all) << c.maxLines;
        else
            EXPECT_LT(view.heightForWidth(300), all) << c.maxLines;
    }
}

// A capped view takes in only what its lines can show, however long the
// text's lines are.
TEST_F(PreviewCacheTest, ACappedViewOfAHugeLineLaysOutOnlyItsStart)
{
    View view(highlighter, clipboard);
    view.resize(300, 100);
    const QString content = QStringLiteral("word ").repeated(200000) + QStringLiteral("\nnext");
    view.setInputs({request(content), 4, false});
    waitUntilRendered(view);
    const int height = view.heightForWidth(300);
    EXPECT_TRUE(view.isTruncated());
    EXPECT_GT(height, 0);
    // The content is 1,000,005 characters long, so fewer than 50,000 may be laid out to fill four
    // lines, and in fewer than 200 laid-out lines.
    EXPECT_LT(view.laidOutRange().length, content.size() / 20);
    EXPECT_LT(view.laidOutLineCount(), 200);
}

TEST_F(PreviewCacheTest, SelectionOnlyWhenAllowed)
{
    View view(highlighter, clipboard);
    view.resize(400, 100);
    const QString content = QStringLiteral("alpha beta\ngamma");
    view.setInputs({request(content), 0, false});
    waitUntilRendered(view);
    const int lineHeight = view.heightForWidth(400) / 2;
    // Without selection the press is left to the card underneath.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), view.mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent directly so that the same event object can be asked afterwards whether the view took
    // it.
    QCoreApplication::sendEvent(&view, &press);
    EXPECT_FALSE(press.isAccepted());

    view.setInputs({request(content), 0, true});
    // From the left edge of the first line to the right edge of the second, so the drag covers the
    // whole text. The move names the left button as held, which makes it a drag.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1, lineHeight / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(399, lineHeight + lineHeight / 2),
                     view.mapToGlobal(QPointF(399, lineHeight + lineHeight / 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_EQ(view.selectedText(), QStringLiteral("alpha beta\ngamma"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), QStringLiteral("alpha beta\ngamma"));
}

TEST_F(PreviewCacheTest, FilledValuesAreShownButNotCached)
{
    View view(highlighter, clipboard);
    // The coloured card text lines up with the override even across fences.
    const QString content = QStringLiteral("Hi {{name}}\n```bash\necho {{name}}\n```\n");
    // Renders the unfilled text first, so that the filled requests find its colouring in the
    // caches; the generation must still be 1 at the end.
    view.setInputs({request(content), 0, false});
    waitUntilRendered(view);
    PreviewRequest filled = request(content);
    filled.variableOverride = QStringLiteral("Hi {{Ana}}\n```bash\necho {{Ana}}\n```\n");
    view.setInputs({filled, 0, false});
    EXPECT_EQ(view.shownText().text(), QStringLiteral("Hi {{Ana}}\necho {{Ana}}\n"));
    filled.fillStates = QList<FillState>{{QStringLiteral("name"), QStringLiteral("Ana"), 0},
                                         {QStringLiteral("name"), QStringLiteral("Ana"), 3}};
    view.setInputs({filled, 0, false});
    // Both states carry the same name, so they are matched to the placeholders by order. The
    // first, with 0, shows its value without braces; the second, with 3, shows the first three
    // characters of {{name}}.
    EXPECT_EQ(view.shownText().text(), QStringLiteral("Hi Ana\necho {{n\n"));
    EXPECT_EQ(view.generation(), 1);
}

TEST_F(PreviewCacheTest, DocumentViewSharesTheCachesButNotTheDisk)
{
    SnippetHighlightedDocumentView view(highlighter);
    const QString content = QStringLiteral("Intro\n```bash\necho hi\n```");
    // The description's line break and outer spaces are folded, so it fits the header's single
    // line.
    view.setInputs({request(content), QStringLiteral("  About\nthis ")});
    EXPECT_EQ(view.header()->line()->text(), QStringLiteral("About this"));
    testenv::waitFor([&] { return !view.shownText().isEmpty(); });
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("Intro\necho hi"));
    // The card writes its base to this path; the read view must leave the disk alone.
    EXPECT_FALSE(QFile::exists(
        DisplayCache::previewCacheFilePath(cacheFolder(), content, ColorScheme::Dark, 15)));
    SnippetHighlightedDocumentView second(highlighter);
    second.setInputs({request(content), QString()});
    EXPECT_EQ(second.generation(), 0);
    // The view itself is not shown here, so isVisible() would be false either way; isVisibleTo
    // asks whether the line would appear with it.
    EXPECT_FALSE(second.header()->line()->isVisibleTo(&second));
    EXPECT_EQ(second.textView()->headerHeight(), 0);
    EXPECT_GT(view.textView()->headerHeight(), 0);
}

TEST_F(PreviewCacheTest, DocumentViewLaysOutALongTextAScreenAtATime)
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("line %1 of a long log").arg(i);
    SnippetHighlightedDocumentView view(highlighter);
    view.resize(800, 600);
    view.show();
    view.setInputs({request(lines.join(u'\n')), QString()});
    testenv::waitFor([&] { return !view.shownText().isEmpty(); });
    QCoreApplication::processEvents();
    QTextDocument* document = view.textView()->document();
    // The whole text is in the document from the start; it is the layout that is put off, which
    // the last block's line count of 0 shows.
    EXPECT_EQ(document->blockCount(), 100000);
    EXPECT_EQ(view.textView()->textCursor().position(), 0) << "the caret stays at the start";
    // Laid out whole, the text holds the window for seconds.
    EXPECT_EQ(document->lastBlock().layout()->lineCount(), 0);
}

TEST_F(PreviewCacheTest, DocumentViewPutsTheSameInputsInOnce)
{
    SnippetHighlightedDocumentView view(highlighter);
    const QString content = QStringLiteral("Once is enough");
    view.setInputs({request(content), QString()});
    testenv::waitFor([&] { return !view.shownText().isEmpty(); });
    int changes = 0;
    // Connected after the first text is in, so it counts just what the repeated inputs change.
    QObject::connect(view.textView()->document(), &QTextDocument::contentsChange,
                     [&] { ++changes; });
    view.setInputs({request(content), QString()});
    EXPECT_EQ(changes, 0);
    // A text that does differ still gets in, so the count of 0 does not come from a view that
    // ignores its inputs.
    view.setInputs({request(content + QLatin1Char('!')), QString()});
    testenv::waitFor([&] { return view.shownText().text().endsWith(u'!'); });
}

TEST_F(PreviewCacheTest, DocumentViewSaysWhenATextIsTooLongToColour)
{
    SnippetHighlightedDocumentView view(highlighter);
    view.resize(800, 600);
    view.show();
    // The limit itself is still coloured and one character more is not. The label is checked
    // without waiting, so it must follow from the length when the inputs are given, not from the
    // render.
    for (const qsizetype length : {qsizetype(20), SyntaxColoring::longestColoredText,
                                   SyntaxColoring::longestColoredText + 1}) {
        view.setInputs({request(QString(length, u'a')), QString()});
        EXPECT_EQ(view.coloringOffLabel()->isVisible(), length > SyntaxColoring::longestColoredText)
            << length;
        EXPECT_EQ(view.coloringOffLabel()->text(), SnippetEditor::coloringOffNote());
    }
}

// One count decides colouring: the whole snippet's, hidden blocks included,
// whatever part of it a view shows. A card's text may be all that a short
// snippet holds and only part of a long one: the two are cached apart.
TEST_F(PreviewCacheTest, ASnippetTooLongToColourIsUncolouredWhateverPartOfItAViewShows)
{
    const QString visible = QStringLiteral("Run this:\n```python\nx = 1\n```");
    // The hidden letters alone reach the limit, and the markers and visible part take the snippet
    // over it, though both snippets show the same text.
    const QString hiddenMostly = QStringLiteral(":::hide\n") +
                                 QString(SyntaxColoring::longestColoredText, u'h') +
                                 QStringLiteral("\n:::\n") + visible;
    const QString expected = QStringLiteral("Run this:\nx = 1");
    // Counts the distinct foreground colours, alpha included, and skips runs that set none. More
    // than two is taken to mean that code was coloured, as plain text and a fence's own colour
    // need no more.
    const auto colours = [](const StyledText& text) {
        QSet<QString> names;
        for (const StyledText::Run& run : text.runs()) {
            if (run.style.foreground)
                names.insert(run.style.foreground->toQColor().name(QColor::HexArgb));
        }
        return names.size();
    };
    const auto settled = [&](const std::function<QString()>& shown,
                             std::source_location where = std::source_location::current()) {
        // Both snippets show the same text, so the text alone could still be the last case's; the
        // highlighter must be idle as well.
        testenv::waitFor([&] { return highlighter.isIdle() && shown() == expected; }, where);
        // The last render's answer reaches the GUI thread through the event loop.
        QCoreApplication::processEvents();
    };

    SnippetHighlightedDocumentView reader(highlighter);
    reader.resize(800, 600);
    reader.show();
    View card(highlighter, clipboard);
    card.resize(300, 100);
    struct Case {
        const char* what;
        QString snippet;
        bool coloured;
    };
    for (const Case& c : {Case{"a short snippet", visible, true},
                          Case{"a snippet made long by a hidden block", hiddenMostly, false}}) {
        SCOPED_TRACE(c.what);
        reader.setInputs({request(c.snippet), QString()});
        EXPECT_EQ(reader.coloringOffLabel()->isVisible(), !c.coloured);
        settled([&] { return reader.shownText().text(); });
        EXPECT_EQ(colours(reader.shownText()) > 2, c.coloured) << "read view";

        // The card is given its card text, and told of the whole snippet.
        PreviewRequest cardRequest = request(visible);
        // The card's text is the same short one in both cases, so it cannot tell by itself. If the
        // caches did not keep the two apart, the second case would be served the coloured
        // rendering of the first.
        cardRequest.codeColoured = SyntaxColoring::coloursCode(c.snippet);
        card.setInputs({cardRequest, 0, false});
        settled([&] { return card.isPreliminary() ? QString() : card.shownText().text(); });
        EXPECT_EQ(colours(card.shownText()) > 2, c.coloured) << "card";
    }
}

TEST_F(PreviewCacheTest, DocumentViewPutAwayHoldsNoTextAndShowsTheNextInputsAfresh)
{
    SnippetHighlightedDocumentView view(highlighter);
    const PreviewRequest shown = request(QStringLiteral("Shown, then put away"));
    view.setInputs({shown, QString()});
    testenv::waitFor([&] { return !view.shownText().isEmpty(); });
    // Putting the view away must also forget the inputs it last had: they are given again below,
    // and a view that still took them for already shown would stay empty.
    view.release();
    EXPECT_TRUE(view.shownText().isEmpty());
    EXPECT_TRUE(view.textView()->document()->isEmpty());
    view.setInputs({shown, QString()});
    testenv::waitFor([&] { return !view.shownText().isEmpty(); });
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("Shown, then put away"));
}
