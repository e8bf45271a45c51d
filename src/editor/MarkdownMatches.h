// The matches of the preview's Markdown steps whose regular expressions would
// read the rest of the text again from every candidate: a "[" or "<" that
// nothing closes, or a line start inside a long run of whitespace (where
// "^(\s*)" takes in the following empty lines too). Each function gives exactly
// the matches, groups included, of the pattern it names (ICU semantics: "\s"
// is White_Space, "^" matches at the text's start and after any line
// terminator but not at the text's end), in time proportional to the text.
#pragma once

#include "text/Regex.h"

#include <QStringView>

#include <vector>

namespace MarkdownMatches {

// "!\[([^\]]*)\]\([^)]+\)"
std::vector<Regex::Match> images(QStringView text);
// "\[([^\]]+)\]\([^)]+\)"
std::vector<Regex::Match> links(QStringView text);
// "<(https?://[^>]+)>"
std::vector<Regex::Match> bareAddresses(QStringView text);
// "^(\s*)- \[([ xX])\] " with anchors at line starts
std::vector<Regex::Match> taskItems(QStringView text);
// "^(\s*)[-*+] " with anchors at line starts
std::vector<Regex::Match> bullets(QStringView text);

} // namespace MarkdownMatches
