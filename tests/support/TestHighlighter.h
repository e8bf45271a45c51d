// The highlighter the tests of one process share, made on first use: its
// JavaScript engine is costly to start. It stops with the application, which
// its jobs hand their results to.
#pragma once

#include "editor/SharedHighlighter.h"

#include <QCoreApplication>

inline SharedHighlighter& testHighlighter()
{
    static SharedHighlighter highlighter;
    [[maybe_unused]] static const bool stopsWithTheApplication = [] {
        qAddPostRoutine([] { highlighter.shutdown(); });
        return true;
    }();
    return highlighter;
}
