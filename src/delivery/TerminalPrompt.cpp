/*
 * Sorts a text by what would happen to it on a new terminal window's prompt line, and words that
 * verdict for the user. The landing function takes the shell's route and the text and yields one
 * Landing; the two wording functions turn that value and the shell's name into a sentence for
 * before the launch and a reason for after it. Nothing here holds state or opens a window. The two
 * switches must agree on which landings reach the prompt, or the approval would promise something
 * other than what the refusal reports.
 */
#include "delivery/TerminalPrompt.h"

#include "delivery/LaunchApproval.h"

#include <algorithm>

namespace TerminalPrompt {

namespace {

// The characters that split the approval's preview into lines.
bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The C0 range, DEL and the C1 range. All the line breaks above except U+2028 and U+2029 match
// here too, so a caller that tells the two apart has to test for line breaks first.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

// The checks run from the broadest to the narrowest, and the first match decides. An empty text on
// a pasting route passes them all and counts as pasted.
Landing landing(TerminalLauncher::PromptRoute route, const QString& text)
{
    if (route == TerminalLauncher::PromptRoute::LineEditor)
        return Landing::lineEditor;
    // Only noted during the loop, because a line break further on takes precedence: "a", tab, "b",
    // line feed gives severalLines, not controlCharacters.
    bool controls = false;
    for (const QChar c : text) {
        if (isLineBreak(c.unicode()))
            return Landing::severalLines;
        controls = controls || isControl(c.unicode());
    }
    if (controls)
        return Landing::controlCharacters;
    // Tested before the length, so an overlong line with an accented letter is reported as
    // nonAscii on this route. Surrogate halves are above 0x7f as well, so an emoji counts.
    if (route == TerminalLauncher::PromptRoute::PasteAscii &&
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7f; }))
        return Landing::nonAscii;
    // Counted as UTF-8, the terminal's encoding here; a legacy 8-bit
    // encoding takes no more bytes for the characters it has.
    return text.toUtf8().size() > maxPastedLineBytes ? Landing::tooLong : Landing::pasted;
}

QString destinationSentence(Landing landing, const QString& shellName)
{
    const QString shell = QStringLiteral("Your login shell, ") + shellName;
    switch (landing) {
    case Landing::lineEditor:
    case Landing::pasted:
        break;
    case Landing::severalLines:
        return shell + QStringLiteral(", would run each of its lines as soon as it was pasted, so "
                                      "Quillory won\u2019t paste it into Terminal: it goes on the "
                                      "clipboard, and no Terminal window opens.");
    case Landing::controlCharacters:
        return shell + QStringLiteral(", would take the control characters in it (such as a tab) "
                                      "as keys, so Quillory won\u2019t paste it into Terminal: it "
                                      "goes on the clipboard, and no Terminal window opens.");
    case Landing::tooLong:
        return shell + QStringLiteral(", may get only part of a line longer than 4,095 bytes "
                                      "and run that part when you press Return, so Quillory "
                                      "won\u2019t paste it into Terminal: it goes on the "
                                      "clipboard, and no Terminal window opens.");
    case Landing::nonAscii:
        return shell + QStringLiteral(", can lose part of a pasted line that holds characters "
                                      "outside ASCII and run the rest when you press Return, so "
                                      "Quillory won\u2019t paste it into Terminal: it goes on the "
                                      "clipboard, and no Terminal window opens.");
    }
    // Reached by the landings that break out of the switch, which get the ordinary terminal
    // sentence. A new Landing value without its own case would end up here too, and as no refusal
    // below.
    return LaunchApproval::destinationSentence(LaunchTarget::terminal);
}

std::optional<QString> refusal(Landing landing, const QString& shellName)
{
    const QString shell = QStringLiteral("Your login shell, ") + shellName;
    switch (landing) {
    case Landing::lineEditor:
    case Landing::pasted:
        break;
    case Landing::severalLines:
        return shell + QStringLiteral(", would run each line of this text as soon as it was "
                                      "pasted, before you press Return, so Quillory didn\u2019t "
                                      "paste it. The text is on the clipboard. With zsh, bash or "
                                      "fish as your login shell, a text of several lines waits on "
                                      "the prompt line.");
    case Landing::controlCharacters:
        return shell + QStringLiteral(", would take the control characters in this text (such as "
                                      "a tab) as keys, so Quillory didn\u2019t paste it. The text "
                                      "is on the clipboard.");
    // The figure is spelled out in the wording here and in the approval's sentence, so both must
    // change along with maxPastedLineBytes.
    case Landing::tooLong:
        return shell + QStringLiteral(", may get only part of a line longer than 4,095 bytes, "
                                      "and run that part when you press Return, so Quillory "
                                      "didn\u2019t paste it. The text is on the clipboard. With "
                                      "zsh, bash or fish as your login shell, a line of any "
                                      "length waits on the prompt line.");
    case Landing::nonAscii:
        return shell + QStringLiteral(", can lose part of a pasted line that holds characters "
                                      "outside ASCII, and run the rest when you press Return, so "
                                      "Quillory didn\u2019t paste it. The text is on the "
                                      "clipboard.");
    }
    return std::nullopt;
}

} // namespace TerminalPrompt
