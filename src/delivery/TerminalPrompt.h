// Whether a text can stand on the prompt line of a new terminal window with
// nothing of it run, for the user's login shell. A shell whose line editor
// takes the text holds any text. Into any other shell the text is pasted as
// if typed: each line break is a Return that runs the line before it, and
// a control character is a key the shell acts on, and a terminal in
// canonical mode keeps only the first 4,095 bytes of a line (what the shell
// gets on Return), so only one line of plain text that fits is pasted; any
// other text goes on the clipboard and no window opens.
#pragma once

#include "platform/TerminalLauncher.h"

#include <QString>

#include <optional>

namespace TerminalPrompt {

enum class Landing {
    lineEditor, // the shell's line editor holds it, line breaks and all
    pasted,     // one line of plain text, pasted
    severalLines,
    controlCharacters,
    tooLong,  // one line longer than a terminal's line holds
    nonAscii, // characters outside ASCII, for a line editor that can lose them
};

// The most bytes of one line a terminal in canonical mode hands the shell:
// its line buffer of 4,096 bytes less the line's end.
inline constexpr qsizetype maxPastedLineBytes = 4095;

// How `text` (trailing white space already trimmed) reaches the prompt line.
Landing landing(TerminalLauncher::PromptRoute route, const QString& text);

// What the approval says about where the text goes.
QString destinationSentence(Landing landing, const QString& shellName);

// Why a text was not pasted, for the failure alert and the agent; none for
// a text that reaches the prompt.
std::optional<QString> refusal(Landing landing, const QString& shellName);

} // namespace TerminalPrompt
