// Launch targets: raw values, groups, names and the lenient parser.
#include "library/LaunchTarget.h"

#include "text/TextUtil.h"

// Maps launch targets to their stored, typed and displayed texts. The order in allCases() matters:
// the two groups are cut from it by position, the first two targets and the rest. fromRawValue()
// searches the same list through rawValue(), so reading and writing share one spelling, while
// parse() has its own list of accepted ones.
const std::array<LaunchTarget, 6>& LaunchTarget::allCases()
{
    static const std::array<LaunchTarget, 6> cases{terminal, textEdit, claude,
                                                   cursor,   chatGPT,  codex};
    return cases;
}

std::vector<LaunchTarget> LaunchTarget::openInTargets()
{
    const auto& all = allCases();
    // A target added among the first two places would shift this group and the one below.
    return {all.begin(), all.begin() + 2};
}

std::vector<LaunchTarget> LaunchTarget::aiAppTargets()
{
    const auto& all = allCases();
    return {all.begin() + 2, all.end()};
}

QString LaunchTarget::rawValue() const
{
    switch (value_) {
    case terminal:
        return QStringLiteral("terminal");
    case textEdit:
        return QStringLiteral("textEdit");
    case claude:
        return QStringLiteral("claude");
    case cursor:
        return QStringLiteral("cursor");
    case chatGPT:
        return QStringLiteral("chatgpt");
    case codex:
        return QStringLiteral("codex");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

std::optional<LaunchTarget> LaunchTarget::fromRawValue(const QString& raw)
{
    for (LaunchTarget t : allCases()) {
        // "chatgpt" is found, "chatGPT" is not.
        if (t.rawValue() == raw)
            return t;
    }
    return std::nullopt;
}

std::optional<LaunchTarget> LaunchTarget::parse(const QString& text)
{
    // Lowercased first, so the spellings below must be lowercase: " Chat_GPT " becomes "chat_gpt"
    // and matches. Each raw value is accepted too, "textEdit" as "textedit"; "text edit" with a
    // space is not.
    const QString s = text::trimmed(text).toLower();
    if (s == QLatin1String("terminal"))
        return terminal;
    if (s == QLatin1String("textedit") || s == QLatin1String("text_edit") ||
        s == QLatin1String("text-edit"))
        return textEdit;
    if (s == QLatin1String("claude"))
        return claude;
    if (s == QLatin1String("cursor"))
        return cursor;
    if (s == QLatin1String("chatgpt") || s == QLatin1String("chat_gpt") ||
        s == QLatin1String("chat-gpt"))
        return chatGPT;
    if (s == QLatin1String("codex"))
        return codex;
    return std::nullopt;
}

QString LaunchTarget::displayName() const
{
    switch (value_) {
    case terminal:
        return QStringLiteral("Terminal");
    case textEdit:
        return QStringLiteral("Text Editor");
    case claude:
        return QStringLiteral("Claude");
    case cursor:
        return QStringLiteral("Cursor");
    case chatGPT:
        return QStringLiteral("ChatGPT");
    case codex:
        return QStringLiteral("Codex");
    }
    return {};
}

QString LaunchTarget::pasteKeys() const
{
    return value_ == terminal ? QStringLiteral("Ctrl+Shift+V") : QStringLiteral("Ctrl+V");
}
