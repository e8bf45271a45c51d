// The snippet authoring reference that get_syntax_guide hands to agents.
#include "agent/MCPToolHandlers.h"

namespace MCPToolHandlers {

// Agents write their calls from this text, so it has to agree with the readers of those calls. The
// `app_run` keys `folder`, `port` and `stop_command` are the ones parseAppRun looks up, and `none`
// is the word parseLaunchTarget takes for no target. If a key were renamed only here, parseAppRun
// would pass over the new name without an error and the agent's value would be lost. The launch
// targets in section 9 are typed by hand, while parseLaunchTarget builds its error message from
// LaunchTarget::allCases(), so a new target appears there by itself but has to be added here.
const QString& syntaxGuide()
{
    // Built on the first call and kept; C++ makes the initialization of a local static safe when
    // several threads arrive at once. The text holds characters outside ASCII, such as dashes and
    // ellipses, hence fromUtf8. The raw literal ends only at a closing parenthesis followed by the
    // word guide and a quote, so quotes, backslashes and braces need no escaping, but that
    // sequence must not occur in the text. Everything between the delimiters reaches the agent,
    // blank lines included, so a source comment cannot be placed inside. Section numbers are typed
    // by hand: the text refers to sections 2 and 10, so renumbering means changing those
    // references too.
    static const QString guide = QString::fromUtf8(R"guide(# Quillory snippet syntax

A snippet is reusable text that the user pastes into any app with one click. You author its `content`; Quillory normalizes and stores it. When the user copies the snippet, system variables expand on their own and custom variables are asked for in a small fill form. Submit `content` exactly as it should be stored, raw markers included. Never wrap the whole snippet in a chat code fence: a fence you add becomes part of the snippet.

## 1. Custom variables — `{{variable_name}}`

A custom variable is a blank the user fills in every time the snippet is used: `Hi {{client_name}}, thanks for your order.` asks for `client_name` and pastes the answer in its place. The same name used twice is asked once and filled everywhere.

- Use them only for values that really change on every paste (a name, a ticket number, a question). Fixed text stays plain text.
- Names are lower-case words joined by underscores and say what goes in: `{{customer_email}}`, `{{pr_number}}`, not `{{x}}` or `{{value1}}`.
- Don't invent variables for paths, environment variables or shell syntax: write `$HOME`, `${PORT}` or `~/project` as they are.
- Don't reuse a system variable name (clipboard, time, date, datetime, id, number) for a custom value: those names always expand on their own.

### Input types — `{{name[[type]]}}`

A type keyword in double brackets after the name picks the control the fill form shows:

| type | control |
|---|---|
| (omitted) or `text` | one line of text; the default, never write it out |
| `textarea` | a multi-line box that grows with its text |
| `radio` | one of several options, shown as buttons |
| `select` | one of several options, shown as a dropdown |
| `checkbox` | any number of several options |
| `toggle` | one option switched on or off |
| `label` | a heading or row title in the form; never typed into, never pasted |

A keyword that is not in this table stays part of the variable's name. Parentheses after a name pick a system variable variant (section 2), not an input type.

### Choices — one token per option

Each option of a choice control is its own token: `{{Small<<S>>[[radio]]}} {{Medium<<M>>[[radio]]}} {{Large<<L>>[[radio]]}}`.

- The text inside `<< >>` is what is pasted; the text before it is only what the user reads. Without `<< >>` the label is pasted exactly as written.
- `radio` and `select` allow one pick; `checkbox` and `toggle` allow any number.
- Nothing is picked by default, and an untouched control pastes nothing.
- An option that is not picked and stands alone on its line removes that line from the pasted text; an option that shares a line with other text removes only its own token.

### How controls group (one widget)

Options of the same type with only white space between them form one control: on the same line, on consecutive lines, or across a single line wrap. A blank line, an option of a different type or any other text between them starts a new control.

### How the sheet groups (one box)

Neighbouring lines of the snippet share one rounded panel in the fill form. A blank line starts a new panel, so use blank lines to separate unrelated questions.

### `[[label]]` — above the group, except on a dropdown

A label token stands immediately before the first option of a control: `{{Tone[[label]]}} {{Formal[[radio]]}} {{Casual[[radio]]}}`. It becomes the heading above the group, except on a `select`, where it becomes the row title to the left of the dropdown. A second label stacked directly above (no blank line between) heads the whole panel. Give every dropdown a label.

### A label on its own line heads whatever follows

A label alone on its line that no control picks up heads the panel that starts on the next line, whatever that panel holds (text variables included).

### Forms inside code and sentences

Tokens also work inside fenced code blocks and in the middle of sentences; only the chosen paste text is inserted where the token stood. A line wrap that only continues a row of options does not survive on the clipboard. Never put tokens inside `:::static` blocks (they stay literal there), and don't invent list syntax around options: the options themselves are the list.

## 2. System variables (auto-expanded on copy)

| variable | inserts |
|---|---|
| `{{clipboard}}` | the text currently on the clipboard |
| `{{time}}` | the current time in the user's format |
| `{{date}}` | today's date in the user's format |
| `{{datetime}}` | date and time in the user's format |
| `{{id}}` | a new random identifier (UUID) |
| `{{number}}` | this snippet's running number: 1 on the first copy, then 2, 3, … |

### Variants — `{{variable(variant)}}`

| variable | variants |
|---|---|
| clipboard | `html` (the HTML flavour of the clipboard), `rtf` (rich text as plain text) |
| time | `12h`, `24h`, `iso`, `unix`, `unix_ms` |
| date | `iso` (yyyy-MM-dd), `us` (MM/dd/yyyy), `eu` (dd/MM/yyyy), `unix`, `unix_ms` |
| datetime | `12h`, `24h` (yyyy-MM-dd HH:mm:ss), `iso`, `unix`, `unix_ms` |
| id | `uuid`, `hex` |
| number | `padded_2`, `padded_3`, `roman`, `alpha` |

Examples: `{{date(iso)}}`, `{{time(24h)}}`, `{{number(padded_3)}}`.

## 3. Modifiers — `{{variable | modifier}}`

| modifier | effect |
|---|---|
| `lower` | lower case |
| `upper` | upper case |
| `capitalize` | first letter of each word in capitals |
| `trim_to_100char` | the first 100 characters |

Modifiers chain from left to right: `{{clipboard | trim_to_100char | lower}}`. They work on custom and system variables alike. Use them only when they are genuinely useful.

## 4. Static / literal blocks — `:::static`

Text between a line `:::static` and a line holding only `:::` is copied verbatim: no variable detection, no expansion and no description extraction happen inside.

```
:::static
echo "{{this stays as written}}"
:::
```

The older openers `:::quillory-static`, `:::tessary-static` and `:::dorvel-static` still work. This is an advanced escape hatch for text that itself contains double braces (templates of other tools); most snippets never need it.

## 5. Description

The description is a separate field: it is shown on the card and in search results, and it is never copied. Set it with the `description` argument (preferred), or with a `:::description` block at the very top of the content:

```
:::description
Polite follow-up for an unanswered invoice.
:::
Hi {{client_name}}, …
```

When both are given, the block wins. The older openers `:::quillory-description` and `:::tessary-description` still work. Keep it to one short sentence that says what the snippet is for.

## 6. Notes — `:::note`

A note is prose that stays in the content, reads as the card preview and is never copied. Tokens inside a note never register as variables. Close it with a lone `:::`; an unclosed note is copied verbatim as ordinary text. Use at most one note per snippet. `:::quillory-note` still works.

## 7. Hidden content — `:::hide`

Text inside `:::hide` … `:::` is copied and filled like any other content but left off every preview: the list card, search results, the menu bar and the read view. Close it with a lone `:::`; an unclosed block shows on the card. Never hide everything without a note or a description, or the card shows nothing useful.

## 8. Markdown & code blocks

Markdown is allowed and rendered on cards. Put code in fenced blocks with a language tag (` ```python `, ` ```bash `): only tagged blocks are coloured; a fence without a language is plain monospace. Single backticks mark inline code. Copying removes the fence lines (the code inside is kept) but keeps single backticks.

## Authoring checklist

- Submit the content raw, exactly as it should be stored; no surrounding chat fence.
- Custom variables only for values that change on every paste; lower-case names with underscores.
- One token per option, `<< >>` for paste text that differs from the label, a `[[label]]` on every dropdown.
- Blank lines separate panels and controls.
- System variables for clipboard, time, date, datetime, id and number; variants in parentheses; modifiers after a bar.
- A description through the `description` argument or one `:::description` block at the top.
- At most one `:::note`; `:::hide` only next to a note or a description; never nest one `:::` block inside another.
- Code in fenced blocks with a language tag.
- Set `launch_target` when the snippet should open in an app, and save a built or run local app as an app snippet (section 10).

## 9. Launch

`launch_target` on create_snippet and update_snippet says where the snippet opens; `none` clears it.

| target | what happens |
|---|---|
| `terminal` | a new Terminal window with the text on its prompt line; nothing runs until the user presses Return |
| `textedit` | a new text document holding the text |
| `claude`, `cursor`, `chatgpt`, `codex` | the text is pasted into the prompt that is already open in that app; nothing is sent |

launch_snippet takes the snippet `id`, an optional `target` that overrides the stored one, and `values`, a map from custom variable key to text. A snippet whose variables are all supplied and that has no choice controls launches straight away. Otherwise Quillory shows its fill window and the user answers it: the call then returns `launched` false with `reason` `awaiting_input`. Treat that as handed off, not failed, and do not launch again; the window launches on its own when the user confirms.

Review: the first launch of a snippet, and the first after its text or target changes, shows the user the exact text and asks for approval. Everything an agent writes starts with `needs_review` true. When the user refuses, the result has `reason` `declined`.

## 10. Apps — Start, Stop, Open

When you build or run a local app (a dev server, a web app), save its start command as an app snippet: `launch_target` `terminal` plus `app_run`. The user then gets Start, Stop and Open on the snippet's card. For example, the arguments of create_snippet:

```json
{
  "content": "npm run dev -- --port {{port}}",
  "description": "Start the invoice dashboard dev server.",
  "list_name": "Apps",
  "launch_target": "terminal",
  "app_run": { "folder": "~/code/invoice-dashboard", "port": 5173 }
}
```

The start command:

- only what starts the app; it runs inside `app_run.folder`, so no `cd`;
- no background operators (`&`, `nohup`, `disown`); Quillory runs and stops it;
- several lines are allowed, and so is a ` ```bash ` fence around them;
- values that vary are passed as quoted words.

The port:

- either `{{port}}` in the command with `app_run.port` as the preferred port (Quillory fills it in, or the next free port if that one is taken),
- or a fixed number in the command (`--port 5174`, `PORT=5174`) and no `app_run.port`.
- Each app in the library needs its own port. A clash is refused with a free port to use instead; put that port in the start command too.

| stack | start command |
|---|---|
| Vite | `npm run dev -- --port {{port}}` |
| Next.js | `npx next dev -p {{port}}` |
| Create React App | `PORT={{port}} npm start` |
| Astro | `npx astro dev --port {{port}}` |
| FastAPI | `uvicorn main:app --reload --port {{port}}` |
| Flask | `flask run --port {{port}}` |
| Django | `python manage.py runserver {{port}}` |
| Rails | `bin/rails server -p {{port}}` |
| a static folder | `python3 -m http.server {{port}}` |

Stopping: by default Stop ends what listens on the app's port inside its folder, together with its process group. When the app runs in Docker, give `app_run.stop_command` (for example `docker compose down`). Keep one app per server.

Agents can write app snippets but cannot start or stop them; only the user does, from the card.
)guide");
    // The reference is to the one shared string, which lives until the program's statics are
    // destroyed, so a call copies nothing and callers may hold on to it while the program runs.
    // The system variable names are listed in section 1, in both tables of section 2 and in the
    // checklist; a change to the set has to reach all of these places, and systemVariableNames(),
    // which systemVariablesUsed() checks against, has to match.
    return guide;
}

} // namespace MCPToolHandlers
