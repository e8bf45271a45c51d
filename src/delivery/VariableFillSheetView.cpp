/*
 * Builds the widgets of a snippet's fill-in form and keeps them in step with a shared answers
 * object. The constructor lays out title, scrolling sections and button bar. While building each
 * row, buildRow connects its control to write into the answers and, where it shows one, adds a
 * refresher that reads the answer back. A change signal from the answers runs all refreshers, so a
 * control shows what the answers hold, not what it was last told. buildRow also records which
 * widget takes the keyboard for a question; the focus methods and the first show rely on those
 * tables.
 */
#include "delivery/VariableFillSheetView.h"

#include "delivery/FillFormControls.h"
#include "delivery/GrowingTextEditor.h"
#include "delivery/VariableFillAnswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

using namespace VariableFillSheet;

namespace {

// Snippet labels and headings are the user's own text. QLabel guesses the format by default, so a
// label such as "<b>x</b>" would lose its tags; plain text shows it as typed.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont headlineFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    // A plain frame draws its line in the foreground role's colour, so the role set next is what
    // makes the divider grey.
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

// The snippet is copied, but the answers are held by reference and captured by pointer in the row
// callbacks, so they must outlive the form.
VariableFillSheetView::VariableFillSheetView(const Snippet& snippet, VariableFillAnswers& answers,
                                             QWidget* parent)
    : QWidget(parent), snippet_(snippet), answers_(answers)
{
    const QList<CustomVariable> used = usedVariables(snippet_);
    // The namespace is spelled out because the class has a member of the same name, which an
    // unqualified call would find instead.
    multiLine_ = VariableFillSheet::hasMultiLineField(used);
    sections_ = buildSections(used, snippet_.content.toString());
    setFixedWidth(formWidth(multiLine_));

    titleBar_ = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleBar_);
    titleLayout->setContentsMargins(40, 18, 40, 12);
    auto* title = plainLabel(VariableFillSheet::title, titleBar_);
    title->setFont(headlineFont(font()));
    titleLayout->addWidget(title);

    // Made without a parent: the scroll area takes ownership in setWidget below.
    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(30, 18, 30, 18);
    stack->setSpacing(18);
    for (int s = 0; s < sections_.size(); ++s)
        stack->addWidget(buildSection(sections_.at(s), s));
    // Takes up spare height, so that short sections stay at the top instead of spreading out.
    stack->addStretch(1);
    content_->installEventFilter(this);

    scroll_ = new QScrollArea(this);
    scroll_->setWidget(content_);
    // Lets the content follow the viewport's width. With the horizontal bar off, anything wider
    // would be out of reach.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on the form's background leaves the keyboard in the field.
    scroll_->setFocusPolicy(Qt::NoFocus);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(40, 14, 40, 14);
    // Without a multi-line field hint_ stays null, and so does what hintLabel() returns.
    if (multiLine_) {
        hint_ = plainLabel(shortcutHint(snippet_), bar);
        QFont caption = hint_->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        hint_->setFont(caption);
        hint_->setForegroundRole(QPalette::PlaceholderText);
        barLayout->addWidget(hint_);
    }
    barLayout->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), bar);
    primary_ = new QPushButton(primaryButtonTitle(snippet_), bar);
    // In a dialog an auto-default button answers Return by itself. Here Return belongs to the
    // shortcuts below or to a text area, so both buttons give that up.
    cancel_->setAutoDefault(false);
    primary_->setAutoDefault(false);
    barLayout->addWidget(cancel_);
    barLayout->addWidget(primary_);
    connect(cancel_, &QPushButton::clicked, this, &VariableFillSheetView::cancelRequested);
    connect(primary_, &QPushButton::clicked, this, &VariableFillSheetView::copyAnswers);

    // With a multi-line field Return belongs to the text, so Copy takes
    // Ctrl+Return. The keys belong to the form's whole window, which holds
    // nothing else: a form built again with nothing to focus answers them
    // too.
    const QList<QKeySequence> copyKeys =
        multiLine_ ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Return),
                                         QKeySequence(Qt::CTRL | Qt::Key_Enter)}
                   : QList<QKeySequence>{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};
    // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut of its own.
    for (const QKeySequence& keys : copyKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &VariableFillSheetView::copyAnswers);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &VariableFillSheetView::cancelRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar_);
    titleDivider_ = divider(this);
    layout->addWidget(titleDivider_);
    notice_ = plainLabel(QString(), this);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(40, 12, 40, 0);
    // Hidden widgets take no room in the layout; the notice appears only once showNotice is
    // called.
    notice_->hide();
    layout->addWidget(notice_);
    layout->addWidget(scroll_);
    layout->addWidget(divider(this));
    layout->addWidget(bar);

    // A refresher may change a field, whose signal writes the answer and can lead back here. That
    // ends once field and answer agree.
    auto refreshAll = [this] {
        for (const auto& refresh : std::as_const(refreshers_))
            refresh();
    };
    connect(&answers_, &VariableFillAnswers::valuesChanged, this, refreshAll);
    connect(&answers_, &VariableFillAnswers::selectionsChanged, this, refreshAll);
    // The controls start out empty, so this first run shows answers that already exist. It comes
    // before the height is measured, so that the measure includes them.
    refreshAll();
    updateScrollHeight();
}

// The row index counts every row of panelRows, headings included. With the section index it forms
// the key a control is registered under, so both must count as FocusTarget does.
QWidget* VariableFillSheetView::buildSection(const FillSection& section, int sectionIndex)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (section.header) {
        auto* header = plainLabel(*section.header, box);
        header->setFont(headlineFont(font()));
        header->setContentsMargins(10, 0, 10, 0);
        layout->addWidget(header);
    }
    auto* panel = new FillPanel(box);
    const QList<PanelRow> rows = panelRows(section.items, section.header);
    for (int r = 0; r < rows.size(); ++r) {
        if (QWidget* row = buildRow(rows.at(r), sectionIndex, r))
            panel->addRow(row);
    }
    layout->addWidget(panel);
    return box;
}

// Makes one row's widget without a parent; the panel it is added to takes it over. The row lives
// only as long as the caller's list, so the callbacks copy the key, index and option they need
// instead of referring to it.
QWidget* VariableFillSheetView::buildRow(const PanelRow& row, int sectionIndex, int rowIndex)
{
    VariableFillAnswers* answers = &answers_;
    const QPair<int, int> place(sectionIndex, rowIndex);
    switch (row.kind) {
    case PanelRow::Kind::heading:
        return plainLabel(row.heading, nullptr);
    case PanelRow::Kind::field: {
        const QString key = row.variable.key;
        if (row.variable.inputType == VariableInputType::textarea) {
            auto* box = new QWidget;
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            layout->addWidget(plainLabel(row.variable.label, box));
            auto* editor = new GrowingTextEditor(textAreaPlaceholder, box);
            layout->addWidget(editor);
            connect(editor, &GrowingTextEditor::textChanged, this,
                    [answers, key](const QString& text) { answers->setTextAnswer(key, text); });
            refreshers_.append(
                [editor, answers, key] { editor->setText(answers->textAnswer(key)); });
            // The inner editor is registered, not the box or its wrapper, because targetOf
            // compares with the widget that really has the focus.
            fieldWidgets_.insert(key, editor->editor());
            return box;
        }
        // Any other input type gets an empty row with no refresher and no entry in the focus
        // tables.
        if (row.variable.inputType != VariableInputType::text)
            return new QWidget;
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* label = plainLabel(row.variable.label, box);
        auto* field = new QLineEdit(box);
        layout->addWidget(label, 1);
        layout->addWidget(field, 1);
        // Every change, the program's own included: the field keeps its text
        // on one line, and the answer is what it shows.
        connect(field, &QLineEdit::textChanged, this,
                [answers, key](const QString& text) { answers->setTextAnswer(key, text); });
        // This runs after each keystroke too, as typing changes the answers. setText moves the
        // caret to the end, so without the comparison typing in the middle of a word would throw
        // the caret out of place.
        refreshers_.append([field, answers, key] {
            if (field->text() != answers->textAnswer(key))
                field->setText(answers->textAnswer(key));
        });
        fieldWidgets_.insert(key, field);
        return box;
    }
    case PanelRow::Kind::radio: {
        const int index = row.index;
        const std::optional<int> option = row.option;
        const QString label =
            option ? row.group.options.at(*option).label : VariableFillSheet::noneOptionLabel;
        auto* choice = new ChoiceRow(label, ChoiceRow::Indicator::radio, [answers, index, option] {
            answers->chooseOption(index, option);
        });
        QList<RadioRow>& group = radioGroups_[index];
        // Added once per group, with its first row. The rows are looked up when it runs, so those
        // appended later are included.
        if (group.isEmpty())
            refreshers_.append([this, answers, index] { placeRadioTabStop(index, *answers); });
        group.append({choice, option});
        choice->onArrow = [this, index, choice](int step) { stepRadio(index, choice, step); };
        // Both sides are optional: with nothing chosen, the "None" row, which has no option,
        // compares equal and is lit.
        refreshers_.append([choice, answers, index, option] {
            choice->setOn(answers->singleChoice(index) == option);
        });
        controlWidgets_.insert(place, choice);
        return choice;
    }
    case PanelRow::Kind::toggle: {
        const int index = row.index;
        // Toggle and checkbox rows must carry an option; only a radio row may come without one.
        const int option = *row.option;
        auto* choice =
            new ChoiceRow(row.group.options.at(option).label, ChoiceRow::Indicator::toggle,
                          [answers, index, option] { answers->flipOption(index, option); });
        refreshers_.append([choice, answers, index, option] {
            choice->setOn(answers->isOptionChosen(index, option));
        });
        controlWidgets_.insert(place, choice);
        return choice;
    }
    case PanelRow::Kind::checkbox: {
        const int index = row.index;
        const int option = *row.option;
        auto* box = new QCheckBox(row.group.options.at(option).label);
        // clicked comes from the user alone, not from setChecked, so the refresher below does not
        // write the answer back.
        connect(box, &QCheckBox::clicked, this, [answers, index, option](bool checked) {
            answers->setOptionMember(index, option, checked);
        });
        refreshers_.append([box, answers, index, option] {
            box->setChecked(answers->isOptionChosen(index, option));
        });
        controlWidgets_.insert(place, box);
        return box;
    }
    case PanelRow::Kind::select: {
        const int index = row.index;
        // Counts the real options only, without the "None" entry put before them in the list.
        const int count = static_cast<int>(row.group.options.size());
        QStringList items{VariableFillSheet::noneOptionLabel};
        for (const VariableOption& option : row.group.options)
            items << option.label;
        auto* popUp = new ChoicePopUp(
            items, [answers, index, count](int step) { answers->stepChoice(index, count, step); });
        // Entry 0 is "None", so entries sit one above their options: picking entry 2 stores option
        // 1, and the refresher turns option 1 back into entry 2. activated is not sent for
        // setCurrentIndex, so refreshing stores nothing.
        connect(popUp, &QComboBox::activated, this, [answers, index](int item) {
            answers->setSingleChoice(index,
                                     item == 0 ? std::nullopt : std::optional<int>(item - 1));
        });
        refreshers_.append([popUp, answers, index] {
            const auto chosen = answers->singleChoice(index);
            popUp->setCurrentIndex(chosen ? *chosen + 1 : 0);
        });
        controlWidgets_.insert(place, popUp);
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // With a label the pop-up sits at the right edge, opposite it; without one it starts at
        // the left.
        if (row.group.label) {
            layout->addWidget(plainLabel(*row.group.label, box));
            layout->addStretch(1);
            layout->addWidget(popUp);
        } else {
            layout->addWidget(popUp);
            layout->addStretch(1);
        }
        return box;
    }
    }
    return nullptr;
}

void VariableFillSheetView::placeRadioTabStop(int group, const VariableFillAnswers& answers)
{
    // Tab stops once on a group, at its chosen row, as desktop forms do;
    // the arrows move within it.
    const QList<RadioRow>& rows = radioGroups_.value(group);
    const std::optional<int> chosen = answers.singleChoice(group);
    // A group without a "None" row matches nothing until a choice is made. Its first row then
    // takes the tab stop, or Tab could not reach the group at all.
    const bool anyChosen = std::any_of(rows.begin(), rows.end(),
                                       [&](const RadioRow& row) { return row.option == chosen; });
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool stop = anyChosen ? rows[i].option == chosen : i == 0;
        rows[i].row->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void VariableFillSheetView::stepRadio(int group, ChoiceRow* from, int step)
{
    const QList<RadioRow>& rows = radioGroups_.value(group);
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [from](const RadioRow& row) { return row.row == from; });
    if (at == rows.end())
        return;
    const qsizetype count = rows.size();
    // Adding count keeps the remainder from going negative: of three rows, step -1 from row 0
    // gives (0 - 1 + 3) % 3 = 2, and step 1 from row 2 gives 6 % 3 = 0.
    ChoiceRow* next = rows[((at - rows.begin()) + step % count + count) % count].row;
    next->choose();
    next->setFocus(Qt::TabFocusReason);
}

// Asks for the application's present focus, so it is empty while another window has the keyboard
// or the focus is on something other than a question, such as a button.
std::optional<FocusTarget> VariableFillSheetView::focus() const
{
    return targetOf(QApplication::focusWidget());
}

// The reverse of focusWidget. The tables hold no null widgets, so a null argument simply finds
// nothing.
std::optional<FocusTarget> VariableFillSheetView::targetOf(const QWidget* focused) const
{
    for (auto it = fieldWidgets_.cbegin(); it != fieldWidgets_.cend(); ++it) {
        if (it.value() == focused)
            return FocusTarget::field(it.key());
    }
    for (auto it = controlWidgets_.cbegin(); it != controlWidgets_.cend(); ++it) {
        if (it.value() == focused)
            return FocusTarget::control(it.key().first, it.key().second);
    }
    return std::nullopt;
}

// Gives null for a question this form lacks, which showEvent uses to tell whether a kept focus
// still applies.
QWidget* VariableFillSheetView::focusWidget(const FocusTarget& target) const
{
    if (target.kind == FocusTarget::Kind::field)
        return fieldWidgets_.value(target.key);
    return controlWidgets_.value({target.section, target.row});
}

void VariableFillSheetView::hideTitle()
{
    titleBar_->hide();
    titleDivider_->hide();
}

void VariableFillSheetView::showNotice(const QString& text)
{
    notice_->setText(text);
    notice_->show();
}

void VariableFillSheetView::keepOnScreen(QWidget& window)
{
    const QScreen* shown = window.screen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    // The larger of frame and window size is used, so a frame size smaller than the window's own
    // cannot hide part of the overshoot.
    const QRect frame(window.frameGeometry().topLeft(),
                      window.frameGeometry().size().expandedTo(window.size()));
    const int below = frame.bottom() - free.bottom();
    // A frame from 600 to 1139 on an area ending at 1039 is 100 too low and moves to 500. The top
    // never goes above the free area, even if the window is then still too tall.
    if (below > 0)
        window.move(frame.left(), std::max(free.top(), frame.top() - below));
}

void VariableFillSheetView::copyAnswers()
{
    emit copyRequested(VariableFillSheet::copyAnswers(snippet_, answers_.values()));
}

// Only stores the place; showEvent applies it, so this must be called before the form is first
// shown.
void VariableFillSheetView::takeFocusFrom(const VariableFillSheetView& earlier)
{
    // The part of the earlier form focused last, in its window whether that
    // is active or not.
    const QWidget* focused = earlier.QWidget::focusWidget();
    keptFocus_ = earlier.targetOf(focused);
    if (const auto* line = qobject_cast<const QLineEdit*>(focused))
        keptCaret_ = line->cursorPosition();
    else if (const auto* text = qobject_cast<const QPlainTextEdit*>(focused))
        keptCaret_ = text->textCursor().position();
    else
        keptCaret_.reset();
}

void VariableFillSheetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show places the focus. A form hidden and shown again keeps the user's place.
    if (focusedOnce_)
        return;
    focusedOnce_ = true;
    const bool keeps = keptFocus_ && focusWidget(*keptFocus_);
    const auto target = keeps ? keptFocus_ : firstFocus(sections_);
    QWidget* widget = target ? focusWidget(*target) : nullptr;
    if (!widget)
        return;
    // In a window that is not active this only marks where the keyboard
    // goes once the user comes back.
    widget->setFocus(Qt::OtherFocusReason);
    // A caret position means something only in the question it came from, not in the first field
    // used as a fallback.
    if (!keeps || !keptCaret_)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setCursorPosition(std::min(*keptCaret_, int(line->text().size())));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor caret = text->textCursor();
        // The text may have become shorter, and a document's character count includes its closing
        // paragraph mark. Five characters count as 6, so a kept caret of 12 lands at 5; an empty
        // text gives 0.
        caret.setPosition(std::min(*keptCaret_, text->document()->characterCount() - 1));
        text->setTextCursor(caret);
    }
}

// Only watches: the event goes on to the content as usual. Rows that grow or shrink change the
// content's layout, and the scroll area's fixed height has to be set anew.
bool VariableFillSheetView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        updateScrollHeight();
    return QWidget::eventFilter(watched, event);
}

void VariableFillSheetView::updateScrollHeight()
{
    std::optional<int> available;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().height();
    // Taken from the layout's wish rather than the content's present height, which the scroll area
    // itself stretches to fill its viewport.
    const int panelsHeight = content_->layout()->sizeHint().height();
    scroll_->setFixedHeight(scrollAreaHeight(panelsHeight, available));
}
