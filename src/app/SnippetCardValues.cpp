#include "app/SnippetCardValues.h"

#include "app/SnippetCardMeasures.h"
#include "delivery/ExpansionSources.h"
#include "editor/DisplayCache.h"
#include "editor/PreviewRendering.h"
#include "editor/PreviewStyling.h"
#include "editor/StyledText.h"
#include "editor/SyntaxColoring.h"
#include "platform/Preferences.h"
#include "template/StaticBlock.h"
#include "template/TripleQuoteSegment.h"
#include "text/Regex.h"
#include "text/TextUtil.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Before the list has a width, a line counts a wrapped line for every
// unmeasuredLineLength characters: a guess that keeps a long line from being
// shown whole until the list is measured.
constexpr qsizetype unmeasuredLineLength = 80;

struct LineCounts {
    int lines = 0;    // trailing blank ones dropped, at least one
    int nonEmpty = 0; // lines with more than spaces and tabs
    int unmeasured = 0;
};

// Counted in one pass without copying a line: a card's text can be megabytes.
LineCounts countLines(const QString& text)
{
    LineCounts counts;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    int index = 0;
    int lastNonEmpty = -1;
    for (QStringView line : QStringView(text).tokenize(QLatin1Char('\n'))) {
        const auto first = std::find_if_not(line.begin(), line.end(), blank);
        if (first != line.end()) {
            const auto last = std::find_if_not(line.rbegin(), line.rend(), blank).base();
            const qsizetype length = last - first;
            ++counts.nonEmpty;
            counts.unmeasured += int((length + unmeasuredLineLength - 1) / unmeasuredLineLength);
            lastNonEmpty = index;
        }
        ++index;
    }
    counts.lines = std::max(1, lastNonEmpty + 1);
    return counts;
}

static_assert(SnippetCardValues::longestPreviewStart <= SnippetHighlightedPreview::longTextLength,
              "a card styles the start of a long text on the GUI thread");

// The start of a long preview text: up to its last line break within
// longestPreviewStart characters, unless that leaves less than half of them,
// else cut there (never inside a surrogate pair).
QString previewStart(const QString& text)
{
    constexpr qsizetype most = SnippetCardValues::longestPreviewStart;
    const qsizetype lastBreak = QStringView(text).first(most).lastIndexOf(u'\n');
    if (lastBreak >= most / 2)
        return text.first(lastBreak);
    return text.first(text.at(most - 1).isHighSurrogate() ? most - 1 : most);
}

} // namespace

SnippetCardValues SnippetCardValues::make(const Snippet& snippet, bool expanded,
                                          double contentWidth, SnippetCardMeasures& measures)
{
    SnippetCardValues v;
    // Widened once: every value below reads this one copy of the text.
    const QString content = snippet.content.toString();
    const QString cardText = StaticBlock::cardText(content);
    const LineCounts counts = countLines(cardText);
    v.lineCount = counts.lines;
    v.nonEmptyCount = counts.nonEmpty;
    v.expanded = expanded;
    v.contentWidth = contentWidth;
    const QString collapsedText = DisplayCache::stripBlankLines(cardText);
    v.codeColoured = SyntaxColoring::coloursCode(content);
    // A card shows a dozen lines at most. Of a text too long to colour, plain
    // prose line by line, it is given their start only: the values, the
    // preview and its renderings would each hold the whole text otherwise,
    // for as long as the list shows it. A coloured text is given whole: the
    // colours of its code depend on the code after what is shown.
    const QString& preview = expanded ? cardText : collapsedText;
    v.previewIsStart = !v.codeColoured && preview.size() > longestPreviewStart;
    v.previewText = v.previewIsStart ? previewStart(preview) : preview;
    // Caps count wrapped lines: the collapsed text's at the list's width, and
    // when expanded its blank lines besides, one line each.
    v.shownLines = contentWidth > 1
                       ? measures.visualLineCount(collapsedText, contentWidth - 20, previewFontSize)
                       : counts.unmeasured;
    const bool overflows = v.shownLines > cappedMaxLines;
    const bool readView = v.shownLines + (v.lineCount - v.nonEmptyCount) > expandedMaxLines;
    v.capped = readView || (overflows && !expanded);
    if (readView)
        v.hiddenLines = std::max(0, v.shownLines - cappedMaxLines);
    v.singleLine = v.nonEmptyCount == 1 && v.shownLines == 1;
    v.faded = overflows && !expanded;
    if (readView)
        v.bottomControl = BottomControl::moreLines;
    else if (overflows || expanded)
        v.bottomControl = BottomControl::expandChevron;
    v.dragTitle = CardContent::dragTitle(content);
    v.offersCounterReset = CardContent::offersCounterReset(content);
    return v;
}

QString SnippetCardValues::wholePreviewText(const Snippet& snippet, bool expanded)
{
    const QString cardText = StaticBlock::cardText(snippet.content.toString());
    return expanded ? cardText : DisplayCache::stripBlankLines(cardText);
}

namespace CardContent {

QString dragTitle(const Snippet& snippet)
{
    return dragTitle(snippet.content.toString());
}

QString dragTitle(const QString& content)
{
    const QString plain = contentWithoutCodeFences(content, true);
    // Only the first line is read: the title of a huge snippet costs no more
    // than a short one's.
    const auto pieces = QStringView(plain).tokenize(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString first =
        pieces.begin() == pieces.end() ? QString() : text::trimmed((*pieces.begin()).toString());
    if (first.isEmpty())
        return QStringLiteral("Snippet");
    if (text::charactersEnd(first, 72) < first.size())
        return text::leftCharacters(first, 71) + QStringLiteral("\u2026");
    return first;
}

namespace {

// The most of a text that is laid out to count its wrapped lines, in UTF-16
// units: some forty wrapped lines of a card, more than a capped card shows.
constexpr qsizetype measuredLength = 4096;
// How much of one line is laid out to learn how many characters a wrapped
// line holds, when the laid-out start of the text did not wrap.
constexpr qsizetype sampleLength = 2048;

struct Layout {
    int lines = 0;
    // Characters and count of the wrapped lines that a line break did not
    // end: how much a full wrapped line holds at this width.
    qsizetype fullLineCharacters = 0;
    int fullLines = 0;
    // Characters on the last wrapped line.
    int lastLineLength = 0;
};

// `plain`: a text without fence lines.
Layout layOut(QStringView plain, double width, double fontSize)
{
    Layout result;
    if (plain.isEmpty())
        return result;
    TextStyle style;
    style.font.pointSize = fontSize;
    const StyledText styled =
        SnippetHighlightedPreview::styledPreviewText(StyledText(plain.toString(), style));
    QTextDocument document;
    document.setDocumentMargin(0);
    styled.fill(&document);
    document.setTextWidth(width);
    // The document lays out a long text bit by bit as it is shown; asking for
    // its size finishes the layout, so that every line is counted.
    document.size();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const int count = layout->lineCount();
        result.lines += count;
        for (int i = 0; i + 1 < count; ++i)
            result.fullLineCharacters += layout->lineAt(i).textLength();
        result.fullLines += std::max(0, count - 1);
        if (count > 0)
            result.lastLineLength = layout->lineAt(count - 1).textLength();
    }
    return result;
}

// `text`: a text without fence lines.
int measureOnce(const QString& text, double width, double fontSize)
{
    if (text.size() <= measuredLength)
        return layOut(text, width, fontSize).lines;
    // A long text is laid out only up to its last line break within
    // measuredLength, or cut there when it has none; the lines after that
    // count from their lengths, at as many characters a wrapped line as the
    // laid-out part held.
    const qsizetype lastBreak = QStringView(text).first(measuredLength).lastIndexOf(u'\n');
    const qsizetype cut =
        text.at(measuredLength - 1).isHighSurrogate() ? measuredLength - 1 : measuredLength;
    const QStringView measured = QStringView(text).first(lastBreak > 0 ? lastBreak : cut);
    const Layout head = layOut(measured, width, fontSize);
    QStringView rest = QStringView(text).sliced(measured.size());
    int lines = head.lines;
    // A line cut in two is counted whole from its length: its last wrapped
    // line so far joins the rest of it.
    qsizetype carried = 0;
    if (rest.startsWith(u'\n')) {
        rest = rest.sliced(1);
    } else if (head.lines > 0) {
        carried = head.lastLineLength;
        --lines;
    }
    double perLine = head.fullLines > 0 ? double(head.fullLineCharacters) / head.fullLines : 0;
    if (perLine <= 0) {
        // The laid-out part did not wrap: a part of the longest line after
        // it shows how much a wrapped line holds.
        QStringView longest;
        for (QStringView line : rest.tokenize(u'\n')) {
            if (line.size() > longest.size())
                longest = line;
        }
        QStringView sample = longest.first(std::min(longest.size(), sampleLength));
        if (!sample.isEmpty() && sample.back().isHighSurrogate())
            sample.chop(1);
        const Layout probe = layOut(sample, width, fontSize);
        perLine = probe.fullLines > 0 ? double(probe.fullLineCharacters) / probe.fullLines
                                      : double(std::max<qsizetype>(1, sample.size()));
    }
    for (QStringView line : rest.tokenize(u'\n')) {
        const qsizetype length = line.size() + std::exchange(carried, 0);
        lines += std::max(1, int(std::ceil(double(length) / perLine)));
    }
    return lines;
}

} // namespace

int measureVisualLineCount(const QString& text, double width, double fontSize)
{
    if (width <= 1 || text.isEmpty())
        return 0;
    // The fence lines go before anything is measured: the lines past the
    // laid-out start are counted from the text itself.
    return measureOnce(contentWithoutCodeFences(text, true), width, fontSize);
}

QString moreLinesText(int hidden)
{
    if (hidden == 1)
        return QStringLiteral("View 1 more line");
    return QStringLiteral("View ") + QLocale().toString(hidden) + QStringLiteral(" more lines");
}

bool isAppCard(const Snippet& snippet)
{
    return snippet.launchTarget == LaunchTarget::terminal && snippet.appRun.has_value();
}

Feedback feedback(const Snippet& snippet)
{
    if (!snippet.launchTarget)
        return {QStringLiteral("Copied to clipboard"), QStringLiteral("checkmark")};
    if (isAppCard(snippet))
        return {QStringLiteral("Started in Terminal"), QStringLiteral("paperplane.fill")};
    return {QStringLiteral("Launched in ") + snippet.launchTarget->displayName(),
            QStringLiteral("paperplane.fill")};
}

QString accessibilityHint(const Snippet& snippet, std::optional<int> port, const QSet<int>& running)
{
    if (!snippet.launchTarget)
        return QStringLiteral("Copies snippet content to clipboard");
    if (isAppCard(snippet)) {
        if (port && running.contains(*port))
            return QStringLiteral("Opens the running app in your browser");
        return QStringLiteral("Starts the app in Terminal");
    }
    return QStringLiteral("Launches the snippet in ") + snippet.launchTarget->displayName();
}

bool offersCounterReset(const Snippet& snippet)
{
    return offersCounterReset(snippet.content.toString());
}

bool offersCounterReset(const QString& content)
{
    static const Regex numberToken(QStringLiteral("\\{\\{\\s*number\\b"), Regex::CaseInsensitive);
    // The plain search first: a huge text without a token is not run through
    // the expression on the GUI thread.
    const QString plain = contentWithoutCodeFences(content, true);
    return plain.contains(QLatin1String("{{")) && numberToken.matchesAny(plain);
}

void resetNumberCounter(Preferences& preferences, const QUuid& snippetID)
{
    preferences.remove(ExpansionSources::snippetNumberKey(snippetID));
}

} // namespace CardContent
