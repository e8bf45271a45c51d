// What a snippet card shows, worked out from the snippet and the list
// screen's state on every rendering: its lines and their cap, the bottom
// control, the drag title, the feedback label, the accessibility hint and
// whether the context menu offers "Reset counter to 0". Pure functions; the
// card widget only draws them.
#pragma once

#include "library/Snippet.h"

#include <QSet>
#include <QString>

#include <optional>

class Preferences;
class SnippetCardMeasures;

struct SnippetCardValues {
    enum class BottomControl { none, expandChevron, moreLines };

    int lineCount = 0; // trailing lines of spaces and tabs dropped
    int nonEmptyCount = 0;
    bool expanded = false;
    double contentWidth = 0; // the list's preview width the lines were counted at
    // The card text, without its blank lines unless expanded; only its
    // start when previewIsStart.
    QString previewText;
    bool previewIsStart = false;
    bool codeColoured = true; // the whole snippet is short enough to colour
    int shownLines = 0;       // wrapped lines of the collapsed preview
    bool capped = false;      // at most cappedMaxLines lines
    int hiddenLines = 0;      // wrapped lines past the capped ones
    bool singleLine = false;
    bool faded = false;
    BottomControl bottomControl = BottomControl::none;
    QString dragTitle;               // also the card's accessible name
    bool offersCounterReset = false; // "Reset counter to 0" in the menu
    bool operator==(const SnippetCardValues&) const = default;

    static constexpr int cappedMaxLines = 4;
    // More wrapped lines than this, blank ones included, open in the read
    // view instead of expanding.
    static constexpr int expandedMaxLines = 12;
    static constexpr double previewFontSize = 15;
    // The most of the preview text of a snippet too long to colour that its
    // card is given: far more than its dozen lines at most can show, and
    // short enough to style on the GUI thread.
    static constexpr qsizetype longestPreviewStart = 16384;

    // `contentWidth` is the list's last measured preview width (0: not yet);
    // a long card's wrapped lines at that width are counted by `measures`.
    static SnippetCardValues make(const Snippet& snippet, bool expanded, double contentWidth,
                                  SnippetCardMeasures& measures);
    // The whole preview text, of which previewText may be the start.
    static QString wholePreviewText(const Snippet& snippet, bool expanded);
};

namespace CardContent {

// The first line of the card text without fence lines, trimmed; "Snippet"
// when empty; 71 characters and "…" when longer than 72.
QString dragTitle(const Snippet& snippet);
QString dragTitle(const QString& content);

// Wrapped lines of the styled preview of `text` laid out at `width`.
int measureVisualLineCount(const QString& text, double width, double fontSize);

// "View 1 more line", else "View N more lines".
QString moreLinesText(int hidden);

struct Feedback {
    QString text;
    QString symbol;
    bool operator==(const Feedback&) const = default;
};
Feedback feedback(const Snippet& snippet);

// The card's accessibility hint; `port` and `running` from the port monitor.
QString accessibilityHint(const Snippet& snippet, std::optional<int> port,
                          const QSet<int>& running);

// The card text (fence lines removed) holds a {{number}} token.
bool offersCounterReset(const Snippet& snippet);
bool offersCounterReset(const QString& content);
// The next {{number}} of the snippet expands to 1.
void resetNumberCounter(Preferences& preferences, const QUuid& snippetID);

// A snippet with launch target Terminal and app settings.
bool isAppCard(const Snippet& snippet);

inline const QString reviewBadgeText = QStringLiteral("Not reviewed");
inline const QString reviewBadgeHelp =
    QStringLiteral("An agent or an import wrote this. Quillory shows you exactly what it sends "
                   "before the first launch.");

} // namespace CardContent
