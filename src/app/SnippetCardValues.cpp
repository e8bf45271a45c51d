#include "app/SnippetCardValues.h"

#include "app/SnippetCardMeasures.h"
#include "delivery/ExpansionSources.h"
#include "editor/DisplayCache.h"
#include "editor/PreviewStyling.h"
#include "editor/StyledText.h"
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

namespace {

// Spaces and tabs only; line breaks are what the lines were split at.
QString trimmedSpacesAndTabs(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

} // namespace

SnippetCardValues SnippetCardValues::make(const Snippet& snippet, bool expanded,
                                          double contentWidth, SnippetCardMeasures& measures)
{
    SnippetCardValues v;
    v.cardText = StaticBlock::cardText(snippet.content.toString());
    for (const QString& line : v.cardText.split(QLatin1Char('\n')))
        v.lines.append(trimmedSpacesAndTabs(line));
    while (v.lines.size() > 1 && v.lines.last().isEmpty())
        v.lines.removeLast();
    v.lineCount = int(v.lines.size());
    v.nonEmptyCount = int(std::count_if(v.lines.begin(), v.lines.end(),
                                        [](const QString& l) { return !l.isEmpty(); }));
    v.expanded = expanded;
    v.previewText = expanded ? v.cardText : DisplayCache::stripBlankLines(v.cardText);
    const bool uncapped = v.lineCount < 5 || (expanded && v.lineCount < 13);
    v.capped = !uncapped;
    if (v.capped && v.lineCount >= 13) {
        if (contentWidth > 1) {
            v.hiddenLines = std::max(
                0, measures.visualLineCount(v.previewText, contentWidth - 20, previewFontSize) - 3);
        } else {
            v.hiddenLines = std::max(0, v.nonEmptyCount - 3);
        }
    }
    v.singleLine = v.nonEmptyCount == 1;
    v.faded = !(v.lineCount < 5 || expanded);
    if (v.lineCount >= 13)
        v.bottomControl = BottomControl::moreLines;
    else if (v.lineCount >= 5 || expanded)
        v.bottomControl = BottomControl::expandChevron;
    v.dragTitle = CardContent::dragTitle(snippet);
    v.offersCounterReset = CardContent::offersCounterReset(snippet);
    return v;
}

namespace CardContent {

QString dragTitle(const Snippet& snippet)
{
    const QString plain = contentWithoutCodeFences(snippet.content.toString(), true);
    const QStringList pieces = plain.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? QString() : text::trimmed(pieces.first());
    if (first.isEmpty())
        return QStringLiteral("Snippet");
    if (first.size() > 72)
        return first.left(71) + QStringLiteral("\u2026");
    return first;
}

namespace {

// The most of a text that is laid out to count its wrapped lines, in UTF-16
// units: some forty wrapped lines of a card, more than a capped card shows.
constexpr qsizetype measuredLength = 4096;

int measureOnce(const QString& text, double width, double fontSize)
{
    // A long text is laid out only up to its last line break within
    // measuredLength; each line after that counts once, wrapped or not.
    QStringView measured = text;
    int linesAfter = 0;
    if (text.size() > measuredLength) {
        const qsizetype lastBreak = QStringView(text).first(measuredLength).lastIndexOf(u'\n');
        const qsizetype cut =
            text.at(measuredLength - 1).isHighSurrogate() ? measuredLength - 1 : measuredLength;
        measured = QStringView(text).first(lastBreak > 0 ? lastBreak : cut);
        linesAfter = int(QStringView(text).sliced(measured.size()).count(u'\n'));
    }
    const QString plain = contentWithoutCodeFences(measured.toString(), true);
    if (plain.isEmpty())
        return linesAfter;
    TextStyle style;
    style.font.pointSize = fontSize;
    const StyledText styled =
        SnippetHighlightedPreview::styledPreviewText(StyledText(plain, style));
    QTextDocument document;
    document.setDocumentMargin(0);
    styled.fill(&document);
    document.setTextWidth(width);
    // The document lays out a long text bit by bit as it is shown; asking for
    // its size finishes the layout, so that every line is counted.
    document.size();
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout* layout = block.layout())
            lines += layout->lineCount();
    }
    return lines + linesAfter;
}

} // namespace

int measureVisualLineCount(const QString& text, double width, double fontSize)
{
    if (width <= 1 || text.isEmpty())
        return 0;
    return measureOnce(text, width, fontSize);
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
    static const Regex numberToken(QStringLiteral("\\{\\{\\s*number\\b"), Regex::CaseInsensitive);
    return numberToken.matchesAny(contentWithoutCodeFences(snippet.content.toString(), true));
}

void resetNumberCounter(Preferences& preferences, const QUuid& snippetID)
{
    preferences.remove(ExpansionSources::snippetNumberKey(snippetID));
}

} // namespace CardContent
