// highlight.js, built into the program's resources, running in a
// JavaScriptCore context. Not thread-safe: one engine belongs to one thread
// (the shared highlighter's worker). Code and language reach the script only
// as call arguments, never as script text.
#pragma once

#include "editor/SyntaxColoring.h"

#include <QString>

#include <memory>
#include <optional>

class HighlightJsEngine {
public:
    // Segments longer than this (UTF-16 units) are not coloured: no text
    // whose code is coloured holds a longer one.
    static constexpr qsizetype maxCodeLength = SyntaxColoring::longestColoredText;

    HighlightJsEngine();
    ~HighlightJsEngine();
    HighlightJsEngine(const HighlightJsEngine&) = delete;
    HighlightJsEngine& operator=(const HighlightJsEngine&) = delete;

    // Once no engine is left: gives back the pages of the script engine's
    // code that running it brought in (about 17 MB), until one runs again.
    static void releaseCode();

    // False when the script could not be loaded; every call then fails.
    bool isReady() const;
    // highlight.js's HTML for `code` in `language` (its own language names and
    // aliases), or nothing for an unknown language, a too long code, an
    // exception, or a result that is not a string.
    std::optional<QString> highlightHtml(const QString& code, const QString& language);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
