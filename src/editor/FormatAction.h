// The formatting commands the format popover and the toolbar send to the
// snippet editor: inline wraps, line prefixes, the monospace block, the
// divider, undo and redo.
#pragma once

#include <QString>

struct FormatAction {
    enum class Kind {
        setHeading,
        toggleBold,
        toggleItalic,
        toggleInlineCode,
        setBody,
        setMonospace,
        bulletedList,
        numberedList,
        taskList,
        blockQuote,
        insertDivider,
        undo,
        redo
    };

    Kind kind = Kind::setBody;
    int level = 0; // only for setHeading

    static FormatAction heading(int level) { return {Kind::setHeading, level}; }
    static FormatAction of(Kind kind) { return {kind, 0}; }

    bool operator==(const FormatAction& other) const
    {
        return kind == other.kind && (kind != Kind::setHeading || level == other.level);
    }
};

// What a line-prefix command puts in front of each line of the selection.
struct LinePrefixKind {
    enum class Kind { heading, body, bullet, numbered, task, quote };
    Kind kind = Kind::body;
    int level = 0; // heading level, clamped to 1...6 when applied

    bool operator==(const LinePrefixKind&) const = default;
};
