// The form "Fill in variables": title, the scrolling sections of questions,
// and the bar with Cancel and Copy (or Launch). It reads and writes the
// answers it is given and only reports its two buttons; its owner builds the
// text and closes it.
#pragma once

#include "delivery/VariableFillSheet.h"
#include "library/Snippet.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class ChoiceRow;
class QLabel;
class QPushButton;
class QScrollArea;
class VariableFillAnswers;

class VariableFillSheetView : public QWidget {
    Q_OBJECT
public:
    VariableFillSheetView(const Snippet& snippet, VariableFillAnswers& answers,
                          QWidget* parent = nullptr);

    const QList<VariableFillSheet::FillSection>& sections() const { return sections_; }
    bool hasMultiLineField() const { return multiLine_; }
    std::optional<VariableFillSheet::FocusTarget> focus() const;
    // The form is built again in place of `earlier`, for a new version of
    // the same snippet: it puts the keyboard where the earlier form had it
    // (the same question, the caret where it was) instead of on its first
    // field, when that question is still asked.
    void takeFocusFrom(const VariableFillSheetView& earlier);
    // The widget that takes the keyboard for a focus target, if the form has it.
    QWidget* focusWidget(const VariableFillSheet::FocusTarget& target) const;

    QPushButton* primaryButton() const { return primary_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* hintLabel() const { return hint_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QLabel* noticeLabel() const { return notice_; }

    // What the primary button and its key do.
    void copyAnswers();
    // In a window whose frame already shows the title, the form leaves its own
    // out.
    void hideTitle();
    // A line above the questions, such as editedNotice.
    void showNotice(const QString& text);
    // The window that holds the form, grown where it stands, moves up as far
    // as it must to end within its screen's free area, as a form placed
    // afresh does.
    static void keepOnScreen(QWidget& window);

signals:
    void cancelRequested();
    void copyRequested(const QList<VariableRevertController::FilledVar>& filled);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSection(const VariableFillSheet::FillSection& section, int sectionIndex);
    QWidget* buildRow(const VariableFillSheet::PanelRow& row, int sectionIndex, int rowIndex);
    std::optional<VariableFillSheet::FocusTarget> targetOf(const QWidget* focused) const;
    void updateScrollHeight();
    void placeRadioTabStop(int group, const VariableFillAnswers& answers);
    // An arrow key on a radio row: the row `step` away in its group, round
    // the ends, is chosen and takes the focus.
    void stepRadio(int group, ChoiceRow* from, int step);

    Snippet snippet_;
    VariableFillAnswers& answers_;
    QWidget* titleBar_ = nullptr;
    QWidget* titleDivider_ = nullptr;
    QList<VariableFillSheet::FillSection> sections_;
    bool multiLine_ = false;
    bool focusedOnce_ = false;
    // Where the form this one replaces had the keyboard.
    std::optional<VariableFillSheet::FocusTarget> keptFocus_;
    std::optional<int> keptCaret_;
    // Each control shows the answers again through its refresher.
    QList<std::function<void()>> refreshers_;
    QHash<QString, QWidget*> fieldWidgets_;
    QHash<QPair<int, int>, QWidget*> controlWidgets_;
    // The rows of each radio group in order, with the option each chooses.
    struct RadioRow {
        ChoiceRow* row = nullptr;
        std::optional<int> option;
    };
    QHash<int, QList<RadioRow>> radioGroups_;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* primary_ = nullptr;
};
