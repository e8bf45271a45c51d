// The one off-screen highlighter all previews share: highlight.js lives in a
// JavaScriptCore context on its own worker thread (its engine is costly to
// create, so there is one per process), and every request is coloured there
// and answered through a QFuture. Continue on the GUI thread with
// `future.then(contextObject, ...)`; `result()` blocks (tests, benchmarks).
//
// Each call carries its own colour scheme and strengths, so requests for
// different schemes never disturb each other.
#pragma once

#include "editor/StyledText.h"
#include "editor/SyntaxColoring.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HighlightJsEngine;

class SharedHighlighter {
public:
    static SharedHighlighter& shared();

    SharedHighlighter();
    ~SharedHighlighter();
    SharedHighlighter(const SharedHighlighter&) = delete;
    SharedHighlighter& operator=(const SharedHighlighter&) = delete;

    // The snippet text without fence lines, coloured, before the palette:
    // prose proportional at `fontSize` in the prose grey of `proseIntensity`
    // and marked isProse, code monospaced at fontSize - 1. Nothing for empty text.
    QFuture<std::optional<StyledText>> highlightedText(const QString& text, ColorScheme scheme,
                                                       double fontSize, double proseIntensity);
    // One piece of code in `language` ("plaintext" when blank), after the palette,
    // with a line height of fontSize + 5.
    QFuture<std::optional<StyledText>> highlightedCode(const QString& code, const QString& language,
                                                       ColorScheme scheme, double fontSize,
                                                       const SyntaxPalette& palette);
    // The segment colouring for the editor's own segments (no finishing passes).
    QFuture<StyledText> highlightSegments(const QList<TripleQuoteSegment>& segments,
                                          ColorScheme scheme, double fontSize, double codeFontDelta,
                                          bool proportionalProse, double proseIntensity);

    // The same work done on the calling thread with the given colourer; what
    // the worker runs. Exposed for tests and for callers that already are on
    // a worker thread.
    static std::optional<StyledText> highlightedTextNow(const QString& text, ColorScheme scheme,
                                                        double fontSize, double proseIntensity,
                                                        const SyntaxColoring::CodeColorer& colorer);
    static std::optional<StyledText> highlightedCodeNow(const QString& code,
                                                        const QString& language, ColorScheme scheme,
                                                        double fontSize,
                                                        const SyntaxPalette& palette,
                                                        const SyntaxColoring::CodeColorer& colorer);

private:
    // Runs `job` on the worker with its engine.
    void post(std::function<void(HighlightJsEngine&)> job);

    struct Worker;
    std::unique_ptr<Worker> worker_;
};
