// The snippet editor's text commands as pure functions of (text, selection):
// each answers the one replacement to make and the selection afterwards, so
// the editor can apply it as a single undo step and tests can check it
// without a text view. Offsets are UTF-16 indexes of the plain text.
#pragma once

#include "editor/FormatAction.h"
#include "template/VariableAutocomplete.h"
#include "text/Regex.h"

#include <QString>

#include <optional>

// Replace `range` with `replacement`, then select `selection`.
struct TextEdit {
    TextRange range;
    QString replacement;
    TextRange selection;

    bool operator==(const TextEdit&) const = default;
};

// The monospace command's edit: its selection is always a caret.
using MonospaceBlockEdit = TextEdit;

struct ListMatch {
    qsizetype prefixLength = 0; // the marker with its indentation
    QString nextPrefix;         // the marker that starts the next item

    bool operator==(const ListMatch&) const = default;
};

// What closing a token by typing "}}" means.
struct ClosedToken {
    // The token body as typed (trimmed of spaces), for a custom variable.
    std::optional<QString> customVariable;
    // The autocomplete panel closes.
    bool dismissesAutocomplete = false;
};

namespace EditorTextCommands {

// Bold ("**"), italic ("*", left alone on text wrapped in "**") and inline
// code ("`"): wrap, unwrap, or an empty pair around the caret. None when the
// text stays as it is.
std::optional<TextEdit> toggleWrap(const QString& text, TextRange selection, const QString& marker,
                                   const QString& guard = {});
std::optional<TextEdit> formatWrap(const QString& text, TextRange selection,
                                   FormatAction::Kind kind);

// Re-prefixes every line the selection touches; the caret goes to the end of
// the replaced lines.
TextEdit applyLinePrefix(const QString& text, TextRange selection, LinePrefixKind kind);

// Wraps the selected lines in a code fence, or takes one away.
std::optional<MonospaceBlockEdit> monospaceBlockEdit(const QString& text, TextRange selection);

// "---" on a line of its own at the selection's start.
TextEdit insertDivider(const QString& text, TextRange selection);

// The list marker that starts `line`, and the one the next item gets.
std::optional<ListMatch> listMatch(const QString& line);
// Return on a list line with the caret at `caret`: a new item, or the empty
// item removed (which ends the list). None on other lines.
std::optional<TextEdit> continueList(const QString& text, qsizetype caret);

// After a user edit with the caret at `caret`: whether the user just closed a
// token by typing "}}", and the custom variable it names.
ClosedToken closedTokenBeforeCaret(const QString& text, qsizetype caret);

// The "{{" of the unclosed token the caret is in, or none.
std::optional<qsizetype> openVariableLocation(const QString& text, qsizetype caret);

// "{{" at the selection's start (a selection is kept as text), caret after it.
TextEdit variableOpenerInsertion(TextRange selection);

// The smallest replacement that turns `from` into `to` (what both share at
// their start and end stays), never splitting a surrogate pair; the
// selection keeps its place in the text around the replacement.
TextEdit replacementEdit(const QString& from, const QString& to, TextRange selection);

// A code block at the selection's start, on a line of its own; none for an empty block.
std::optional<TextEdit> codeBlockInsertion(const QString& text, TextRange selection,
                                           const QString& block);
// The fenced block the code-block popover produces.
QString codeBlockText(const QString& language, const QString& code);

// Replaces what was typed after the "{{" at `openLocation` up to `caret` with
// the chosen suggestion (keeping the variable and earlier filters before a
// modifier); "}}" follows when the suggestion closes the token. None when the
// fragment is complete or the caret is not after the braces.
std::optional<TextEdit> suggestionInsertion(const QString& text, qsizetype openLocation,
                                            qsizetype caret,
                                            const AutocompleteSuggestion& suggestion,
                                            const AutocompleteLevel& level);

// U+000A to U+000D, U+0085, U+2028 or U+2029.
bool containsNewline(const QString& text);

} // namespace EditorTextCommands
