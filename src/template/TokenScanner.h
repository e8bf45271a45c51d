// The "{{ }}" tokens of a text, found in one pass. Each function gives exactly
// the matches of the regular expression it names (ICU semantics: "\s" is the
// Unicode White_Space set), but never looks at a character twice, so a text
// full of unclosed "{{" costs no more than any other text of its length.
#pragma once

#include "text/Regex.h"

#include <QStringView>

#include <vector>

struct TokenMatch {
    TextRange range; // the whole token, braces included
    TextRange body;  // the pattern's group 1

    bool operator==(const TokenMatch&) const = default;
};

namespace TokenScanner {

// "\{\{([\s\S]*?)\}\}": each "{{" with the first "}}" after it; the body is
// everything between them, "}" included.
std::vector<TokenMatch> tokens(QStringView text);

// "\{\{\s*([\s\S]*?)\s*\}\}": the same tokens, their bodies without the
// whitespace at either end (an all-whitespace body is empty, at its end).
std::vector<TokenMatch> trimmedTokens(QStringView text);

// "\{\{[^}]*\}\}": tokens whose body holds no "}". The body is everything
// between the braces.
std::vector<TokenMatch> braceFreeTokens(QStringView text);

// "\{\{\s*([^}]+?)\s*\}\}": brace-free tokens with a non-empty body, trimmed
// of whitespace at either end; an all-whitespace body keeps its last character.
std::vector<TokenMatch> namedTokens(QStringView text);

// "\{\{(?:(?!\}\}).)*$" with "$" matching at line ends: each "{{" that no "}}"
// follows on its line, up to the end of the line (the regular expression's
// line terminators: U+000A to U+000D, U+0085, U+2028, U+2029). The body runs
// from the braces to the end of the line.
std::vector<TokenMatch> unclosedTokens(QStringView text);

// "\{\{\s*" + name + "\s*(?:\[\[[^\]]*\]\])?\s*(\|[^}]*)?\}\}" with `name` taken
// literally: whether some "{{" opens a token for `name`, with an optional
// "[[type]]" and an optional "| modifiers" after it.
bool containsNamedToken(QStringView text, QStringView name);

// A name that neither begins nor ends with whitespace, does not end with "[",
// and holds none of "{{", "[[", "|" and "}". Where a "{{" opens a token for
// such a name, the name runs from the spaces after the braces to the first of
// those, less the spaces before it: each "{{" can open a token for one at most.
bool isPlainTokenName(QStringView name);
// Every plain name for which containsNamedToken holds, found in one pass (a
// name may come more than once), so that asking about many names reads the
// text once.
std::vector<QStringView> plainTokenNames(QStringView text);

} // namespace TokenScanner
