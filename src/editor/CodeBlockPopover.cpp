/*
 * Builds the popover's widgets once and keeps its state in two places: the chosen language in
 * `language_`, the code in the editor itself. A change in the picker flows through one handler to
 * that field, the editor's colouring and the owner's callback. Insert and Cancel then end in
 * callbacks as well, each of which may be left unset.
 */
#include "editor/CodeBlockPopover.h"

#include "editor/EditorTextCommands.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

const QStringList& codeBlockLanguages()
{
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // callers that keep it.
    static const QStringList languages{
        "plaintext", "python",   "javascript", "typescript", "swift", "bash",   "zsh",
        "shell",     "json",     "yaml",       "toml",       "xml",   "html",   "css",
        "sql",       "markdown", "go",         "rust",       "java",  "kotlin", "c",
        "cpp",       "csharp",   "php",        "ruby",       "r"};
    return languages;
}

QStringList sortedCodeBlockLanguages()
{
    // A copy, so sorting leaves the stored order alone: "plaintext" is first there, while "bash"
    // comes first here and "zsh" last.
    QStringList sorted = codeBlockLanguages();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

CodeBlockPopover::CodeBlockPopover(const QString& language, const QString& input,
                                   const SyntaxPalette& palette, ColorScheme scheme,
                                   SharedHighlighter& highlighter, Timers& timers, QWidget* parent)
    : CodeBlockPopover(language, input, palette, scheme,
                       CodeBlockInputEditor::colouredBy(highlighter), timers, parent)
{
}

// The other constructor ends up here too, so all widget set-up and wiring belongs in this one.
CodeBlockPopover::CodeBlockPopover(const QString& language, const QString& input,
                                   const SyntaxPalette& palette, ColorScheme scheme,
                                   CodeBlockInputEditor::CodeHighlighter highlighter,
                                   Timers& timers, QWidget* parent)
    : PopoverDialog(parent), language_(language)
{
    setWindowTitle(QStringLiteral("Insert Codeblock"));
    setFixedWidth(450);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* headline = new QLabel(QStringLiteral("Insert Codeblock"), this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    layout->addWidget(caption(QStringLiteral("Language"), this));

    picker_ = new QComboBox(this);
    picker_->setAccessibleName(QStringLiteral("Language"));
    const QStringList languages = sortedCodeBlockLanguages();
    picker_->addItems(languages);
    // A picker that isn't editable can select only items it has. A language outside the list, say
    // "perl", is therefore added after "zsh"; otherwise the picker would stay on "bash" while
    // `language_` held "perl".
    if (!languages.contains(language))
        picker_->addItem(language);
    picker_->setCurrentText(language);
    layout->addWidget(picker_);
    layout->addWidget(caption(QStringLiteral("Code"), this));

    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedHeight(180);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    editor_ = new CodeBlockInputEditor(std::move(highlighter), timers, box);
    editor_->setSyntaxPalette(palette);
    editor_->setColorScheme(scheme);
    editor_->setLanguage(language);
    editor_->setText(input);
    boxLayout->addWidget(editor_);
    layout->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // A dialog's push buttons are auto-default, so a focused Cancel would take over Enter from
    // Insert.
    cancel->setAutoDefault(false);
    insertButton_ = new QPushButton(QStringLiteral("Insert"), this);
    insertButton_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(insertButton_);
    layout->addLayout(buttons);

    // Connected after the initial selection above, so opening the popover reports no language
    // change to the owner.
    connect(picker_, &QComboBox::currentTextChanged, this, [this](const QString& chosen) {
        language_ = chosen;
        editor_->setLanguage(chosen);
        if (onLanguageChanged)
            onLanguageChanged(chosen);
    });
    connect(cancel, &QPushButton::clicked, this, &CodeBlockPopover::reject);
    connect(insertButton_, &QPushButton::clicked, this, &CodeBlockPopover::insert);
}

QString CodeBlockPopover::input() const
{
    return editor_->text();
}

// Doesn't close the popover itself; without `onInsert` nothing happens. The text is read from the
// editor at this moment, not from the input given at construction.
void CodeBlockPopover::insert()
{
    if (onInsert)
        onInsert(EditorTextCommands::codeBlockText(language_, input()));
}

void CodeBlockPopover::reject()
{
    // Runs before the base class closes the dialog, so the callback must not delete the popover:
    // it is still used on the next line.
    if (onCancel)
        onCancel();
    PopoverDialog::reject();
}
