/*
 * Builds a fixed-width popup around a LaunchSettingsForm and keeps the two in step. The edit
 * handlers write into the form and then call refresh, which derives the dependent texts and
 * visibility from it. Saving asks the form for a result and passes it to onSave, or shows the
 * form's message when there is none. Choosing a folder is split in two: chooseFolder starts the
 * question and folderChosen takes the answer later. Between them choosingFolder_ is set, so that
 * closing the popup in the meantime does not count as a cancel.
 */
#include "editor/LaunchPopover.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a small wrapping label. The default colour is invalid, which selects the muted placeholder
// role; a valid colour, as the two warnings pass, is written into the label's own palette instead.
QLabel* caption(const QString& text, QWidget* parent, const QColor& color = {})
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing that a caption is rich text and interpreting markup in it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    } else {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

QVBoxLayout* stacked(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Fills the widgets from the form first and connects their signals last, so setting the initial
// values does not run the edit handlers. The closing refresh then sets everything that depends on
// the form.
LaunchPopover::LaunchPopover(std::optional<LaunchTarget> current, std::optional<AppRun> currentApp,
                             const QString& content, const QSet<int>& takenPorts, QWidget* parent)
    : PopoverDialog(parent), form_(current, currentApp, content, takenPorts)
{
    setWindowTitle(QStringLiteral("Launch"));
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* headline = new QLabel(QStringLiteral("Launch"), this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    layout->addWidget(headline);
    layout->addWidget(caption(QStringLiteral("Open in"), this));

    picker_ = new QComboBox(this);
    picker_->setAccessibleName(QStringLiteral("Open in"));
    for (const LaunchTargetPickerItem& item : launchTargetPickerItems()) {
        // A divider has no target either, so it must be skipped before the comparison with the
        // draft below, which it would match when the draft is empty.
        if (item.isDivider) {
            picker_->insertSeparator(picker_->count());
            continue;
        }
        // "None" is stored as an invalid QVariant, which the picker's handler turns back into an
        // empty draft. Real targets are stored as their integer value.
        picker_->addItem(item.title, item.target ? QVariant(int(*item.target)) : QVariant());
        if (item.target == form_.draft)
            picker_->setCurrentIndex(picker_->count() - 1);
    }
    layout->addWidget(picker_);

    targetCaption_ = caption({}, this);
    layout->addWidget(targetCaption_);

    appSection_ = new QWidget(this);
    auto* appLayout = stacked(8);
    appSection_->setLayout(appLayout);
    auto* line = new QFrame(appSection_);
    line->setFrameShape(QFrame::HLine);
    appLayout->addWidget(line);
    appSwitch_ = new QCheckBox(QStringLiteral("Start and stop as an app"), appSection_);
    appSwitch_->setChecked(form_.isApp);
    appLayout->addWidget(appSwitch_);

    appDetails_ = new QWidget(appSection_);
    auto* details = stacked(8);
    appDetails_->setLayout(details);
    details->addWidget(caption(QStringLiteral("This snippet is the start command. Start, Stop, and "
                                              "Open replace the launch button on its card."),
                               appDetails_));

    auto* folderBlock = stacked(3);
    folderBlock->addWidget(caption(QStringLiteral("Project folder"), appDetails_));
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(6);
    folderField_ = new QLineEdit(form_.folder(), appDetails_);
    folderField_->setPlaceholderText(QStringLiteral("~/dev/dashboard"));
    folderField_->setAccessibleName(QStringLiteral("Project folder"));
    folderRow->addWidget(folderField_, 1);
    chooseButton_ = new QPushButton(QStringLiteral("Choose…"), appDetails_);
    // With auto-default off, this button does not take over Enter from Save when it has the focus.
    chooseButton_->setAutoDefault(false);
    folderRow->addWidget(chooseButton_);
    folderBlock->addLayout(folderRow);
    details->addLayout(folderBlock);

    auto* portBlock = stacked(3);
    // The editable port field and the read-only command port are both built here; refresh shows
    // one of them, depending on the port section.
    portLabel_ = caption({}, appDetails_);
    portBlock->addWidget(portLabel_);
    portField_ = new QLineEdit(form_.port(), appDetails_);
    portField_->setPlaceholderText(QStringLiteral("5173"));
    portField_->setFixedWidth(80);
    portBlock->addWidget(portField_);
    commandPort_ = caption({}, appDetails_);
    QFont digits = commandPort_->font();
    digits.setFamilies({QStringLiteral("monospace")});
    commandPort_->setFont(digits);
    portBlock->addWidget(commandPort_);
    details->addLayout(portBlock);
    portCaption_ = caption({}, appDetails_);
    details->addWidget(portCaption_);
    duplicateWarning_ = caption(QStringLiteral("Another app in your library already uses this "
                                               "port. Stop would find the wrong one."),
                                appDetails_, QColor(0xFF, 0x95, 0x00));
    details->addWidget(duplicateWarning_);

    auto* stopBlock = stacked(3);
    stopBlock->addWidget(caption(QStringLiteral("Stop command"), appDetails_));
    stopField_ = new QLineEdit(form_.stopCommand(), appDetails_);
    stopField_->setPlaceholderText(QStringLiteral("Stop by port"));
    stopField_->setAccessibleName(QStringLiteral("Stop command"));
    stopBlock->addWidget(stopField_);
    details->addLayout(stopBlock);
    details->addWidget(caption(QStringLiteral("Leave empty to stop whatever this app runs on its "
                                              "port. Needed for Docker, such as docker compose "
                                              "down."),
                               appDetails_));
    incompleteMessage_ = caption({}, appDetails_, QColor(0xFF, 0x3B, 0x30));
    details->addWidget(incompleteMessage_);
    appLayout->addWidget(appDetails_);
    layout->addWidget(appSection_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setAutoDefault(false);
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);

    // The default chooser. An owner or a test can replace it, as long as the replacement calls
    // `chosen` once it has an answer, because choosingFolder_ stays set until then.
    folderChooser = [this](FolderChosen chosen) {
        // The popup is closed while the dialog shows: the dialog belongs to
        // the window the popup hangs from, and outlives the popup if it goes.
        auto* dialog = new QFileDialog(parentWidget() ? parentWidget()->window() : this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
        // The dialog itself is the connection's context, so the handler still works after the
        // popover is gone. finished is emitted for both accepting and cancelling, so `chosen` gets
        // an answer in either case.
        connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
            const QStringList files = dialog->selectedFiles();
            if (result != QDialog::Accepted || files.isEmpty())
                chosen(std::nullopt);
            else
                chosen(files.first());
        });
        // open returns at once; the answer comes through finished.
        dialog->open();
    };

    connect(picker_, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant data = picker_->currentData();
        // The combo box's integer goes back to a LaunchTarget here, the reverse of the conversion
        // made when the rows were added.
        form_.draft = data.isValid()
                          ? std::optional<LaunchTarget>(LaunchTarget::Value(data.toInt()))
                          : std::nullopt;
        refresh();
    });
    connect(appSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        form_.isApp = on;
        refresh();
    });
    // textEdited reports typing but not setText, so code that fills this field must also update
    // the form, as folderChosen does.
    connect(folderField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setFolder(text);
        refresh();
    });
    connect(portField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setPort(text);
        refresh();
    });
    connect(stopField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.setStopCommand(text);
        refresh();
    });
    connect(chooseButton_, &QPushButton::clicked, this, &LaunchPopover::chooseFolder);
    connect(cancelButton_, &QPushButton::clicked, this, &LaunchPopover::reject);
    connect(saveButton_, &QPushButton::clicked, this, &LaunchPopover::save);
    refresh();
}

// Rereads the whole form rather than tracking what changed, so it can be called after any edit. It
// does not write to the form.
void LaunchPopover::refresh()
{
    const QString aiCaption = form_.targetCaption();
    targetCaption_->setText(aiCaption);
    targetCaption_->setVisible(!aiCaption.isEmpty());
    // Picking another target only hides the app section. The switch and texts keep their values
    // and reappear when Terminal is picked again.
    appSection_->setVisible(form_.draft == LaunchTarget::terminal);
    appDetails_->setVisible(form_.isApp);

    const bool fromCommand = form_.portSection() == LaunchSettingsForm::PortSection::fromCommand;
    portLabel_->setText(form_.portLabel());
    portField_->setVisible(!fromCommand);
    commandPort_->setVisible(fromCommand);
    // Without a command port the old text may stay, since the label is hidden in that case.
    if (const auto port = form_.commandPort())
        commandPort_->setText(QString::number(*port) + QStringLiteral(" · from the command"));
    portCaption_->setText(form_.portCaption());
    duplicateWarning_->setVisible(form_.hasDuplicatePort());
    incompleteMessage_->setText(form_.incompleteMessage());
    incompleteMessage_->setVisible(form_.showsIncomplete());
    // Rows have appeared or gone, so the popup's height must follow; its width is fixed.
    adjustSize();
}

// Hands the result to the owner and leaves closing the popover to it.
void LaunchPopover::save()
{
    const auto result = form_.save();
    // Refreshing before the check makes a refused save show its message. It also means that no
    // member is used after onSave returns.
    refresh();
    if (!result)
        return;
    if (onSave)
        onSave(result->target, result->app);
}

void LaunchPopover::chooseFolder()
{
    if (!folderChooser)
        return;
    // Any other window closes every open popup when it shows; this one
    // comes back with what was chosen, if it is still there.
    choosingFolder_ = true;
    // The answer may arrive after the popover is deleted. The QPointer is then null and the answer
    // is dropped. The flag is set before this call because the chooser may close the popup or
    // answer immediately.
    folderChooser([self = QPointer<LaunchPopover>(this)](const std::optional<QString>& chosen) {
        if (self)
            self->folderChosen(chosen);
    });
}

void LaunchPopover::folderChosen(const std::optional<QString>& chosen)
{
    // Cleared first, so that the next close is an ordinary one again.
    choosingFolder_ = false;
    if (isHidden()) {
        show();
        activateWindow();
    }
    // Cancelling the folder question brings the popover back with its folder text unchanged.
    if (!chosen)
        return;
    const QString folder = abbreviatedHomePath(*chosen);
    // setText does not emit textEdited, so the form is given the folder separately.
    folderField_->setText(folder);
    form_.setFolder(folder);
    refresh();
}

void LaunchPopover::closeEvent(QCloseEvent* event)
{
    // Closed by the folder question: accepting here skips the base class's handling, and the
    // popover stays alive with its edits until folderChosen shows it again.
    if (choosingFolder_) {
        event->accept();
        return;
    }
    PopoverDialog::closeEvent(event);
}

void LaunchPopover::reject()
{
    // The base class call below still uses this object, so onCancel must not delete the popover
    // directly.
    if (onCancel)
        onCancel();
    PopoverDialog::reject();
}
