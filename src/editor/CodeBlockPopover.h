// "Insert Codeblock": a language picker and a live-coloured code editor; Insert
// hands the fenced block to the owner, which has the snippet editor put it at
// the caret. A popup: Escape or a click outside it cancels.
#pragma once

#include "editor/CodeBlockInputEditor.h"
#include "editor/PopoverDialog.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;

// The 26 highlight.js languages offered, in stored order.
const QStringList& codeBlockLanguages();
// The same, sorted as the picker shows them.
QStringList sortedCodeBlockLanguages();

class CodeBlockPopover : public PopoverDialog {
    Q_OBJECT

public:
    CodeBlockPopover(const QString& language, const QString& input, const SyntaxPalette& palette,
                     ColorScheme scheme, SharedHighlighter& highlighter, Timers& timers,
                     QWidget* parent = nullptr);
    CodeBlockPopover(const QString& language, const QString& input, const SyntaxPalette& palette,
                     ColorScheme scheme, CodeBlockInputEditor::CodeHighlighter highlighter,
                     Timers& timers, QWidget* parent = nullptr);

    QString language() const { return language_; }
    QString input() const;

    std::function<void()> onCancel;
    // The fenced block: three backticks and the language, the code, three backticks.
    std::function<void(const QString& block)> onInsert;
    // The chosen language, kept by the owner for the next opening.
    std::function<void(const QString& language)> onLanguageChanged;

    QComboBox* languagePicker() const { return picker_; }
    CodeBlockInputEditor* inputEditor() const { return editor_; }
    QPushButton* insertButton() const { return insertButton_; }

    void insert();

protected:
    void reject() override;

private:
    QString language_;
    QComboBox* picker_ = nullptr;
    CodeBlockInputEditor* editor_ = nullptr;
    QPushButton* insertButton_ = nullptr;
};
