// The General pane of Settings: the quick search shortcut's recorder, the
// copy sound picker and the update check.
#pragma once

#include <QWidget>

class QComboBox;
class QKeySequenceEdit;
class SettingsViewState;
class ShortcutRecorder;
class ToneLabel;
class Updater;

class SettingsGeneralPane : public QWidget {
    Q_OBJECT
public:
    SettingsGeneralPane(SettingsViewState& state, ShortcutRecorder& shortcut, Updater& updater,
                        QWidget* parent = nullptr);

    QKeySequenceEdit* shortcutField() const { return shortcutField_; }
    // The combination as the field shows it.
    QString shortcutName() const;
    // Why the last combination was refused; empty when it was taken.
    QString shortcutRefusal() const;
    QComboBox* copySoundPicker() const { return copySound_; }

private:
    void recordShortcut();
    void showCopySound();
    void nameShortcut();

    SettingsViewState& state_;
    ShortcutRecorder& shortcut_;
    QKeySequenceEdit* shortcutField_ = nullptr;
    ToneLabel* shortcutRefusal_ = nullptr;
    QComboBox* copySound_ = nullptr;
};
