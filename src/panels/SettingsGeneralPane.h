// The General pane of Settings: the copy sound picker and the update check.
#pragma once

#include <QWidget>

class QComboBox;
class SettingsViewState;
class Updater;

class SettingsGeneralPane : public QWidget {
    Q_OBJECT
public:
    SettingsGeneralPane(SettingsViewState& state, Updater& updater, QWidget* parent = nullptr);

    QComboBox* copySoundPicker() const { return copySound_; }

private:
    void showCopySound();

    SettingsViewState& state_;
    QComboBox* copySound_;
};
