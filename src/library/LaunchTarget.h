// Where a snippet is launched: Terminal, the text editor or one of the AI chat
// applications. Written to the library as its raw value.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

class LaunchTarget {
public:
    enum Value { terminal, textEdit, claude, cursor, chatGPT, codex };

    constexpr LaunchTarget(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static const std::array<LaunchTarget, 6>& allCases();
    // The "open in" group: terminal, textEdit.
    static std::vector<LaunchTarget> openInTargets();
    // The "AI app" group: claude, cursor, chatGPT, codex.
    static std::vector<LaunchTarget> aiAppTargets();

    // "terminal", "textEdit", "claude", "cursor", "chatgpt", "codex".
    QString rawValue() const;
    // Exact, case-sensitive: the form a library file holds.
    static std::optional<LaunchTarget> fromRawValue(const QString& raw);
    // Lenient: trimmed, any capitals, "_" or "-" inside the two-word names.
    static std::optional<LaunchTarget> parse(const QString& text);

    // The name in user-facing texts: "Terminal", "Text Editor", "Claude", ...
    QString displayName() const;
    // The keys that paste into the target's application, named as texts
    // tell the user to press them: a terminal's differ.
    QString pasteKeys() const;

private:
    Value value_;
};
