// The "Launch" settings behind the toolbar button: where the snippet is
// launched and, for Terminal, whether it is an app card with a project
// folder, a port and a stop command. Edits stay in the form until Save, which
// hands the result to the owner through `onSave`; a Save the app card could
// not start from is refused with a message. A popup: Escape or a click
// outside it cancels, but the folder dialog it opens does not.
#pragma once

#include "editor/LaunchSettingsForm.h"
#include "editor/PopoverDialog.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class LaunchPopover : public PopoverDialog {
    Q_OBJECT

public:
    LaunchPopover(std::optional<LaunchTarget> current, std::optional<AppRun> currentApp,
                  const QString& content, const QSet<int>& takenPorts, QWidget* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void(std::optional<LaunchTarget>, std::optional<AppRun>)> onSave;
    // Asks for a folder and hands the answer (none when the user cancels) to
    // `chosen` later, without waiting in a loop of its own: the library, and
    // with it this popover, may go away while the question is open. A folder
    // dialog by default.
    using FolderChosen = std::function<void(const std::optional<QString>&)>;
    std::function<void(FolderChosen chosen)> folderChooser;

    const LaunchSettingsForm& form() const { return form_; }

    // Parts the owner's tests drive.
    QComboBox* targetPicker() const { return picker_; }
    QCheckBox* appSwitch() const { return appSwitch_; }
    QLineEdit* folderField() const { return folderField_; }
    QLineEdit* portField() const { return portField_; }
    QLineEdit* stopCommandField() const { return stopField_; }
    QPushButton* chooseButton() const { return chooseButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* targetCaption() const { return targetCaption_; }
    QLabel* duplicateWarning() const { return duplicateWarning_; }
    QLabel* incompleteMessage() const { return incompleteMessage_; }
    QWidget* appSection() const { return appSection_; }
    QWidget* appDetails() const { return appDetails_; }

    void save();
    void chooseFolder();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void folderChosen(const std::optional<QString>& chosen);

    LaunchSettingsForm form_;
    bool choosingFolder_ = false;
    QComboBox* picker_ = nullptr;
    QLabel* targetCaption_ = nullptr;
    QWidget* appSection_ = nullptr;
    QCheckBox* appSwitch_ = nullptr;
    QWidget* appDetails_ = nullptr;
    QLineEdit* folderField_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QLineEdit* portField_ = nullptr;
    QLabel* commandPort_ = nullptr;
    QLabel* portCaption_ = nullptr;
    QLabel* duplicateWarning_ = nullptr;
    QLineEdit* stopField_ = nullptr;
    QLabel* incompleteMessage_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};
