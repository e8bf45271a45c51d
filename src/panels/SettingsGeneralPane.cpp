/*
 * Builds the General pane and connects its controls to the objects that hold the settings. A
 * finished key combination goes to the shortcut recorder and a picked sound to the view state;
 * afterwards the pane reads both back, so it shows what is in force and not merely what was
 * entered. The update button only reports the result of the check in a message box. The state,
 * recorder and updater are used by reference and must outlive the pane.
 */
#include "panels/SettingsGeneralPane.h"

#include "delivery/CopySoundOption.h"
#include "panels/SettingsPaneLayout.h"
#include "panels/SettingsViewState.h"
#include "panels/ShortcutRecorder.h"
#include "platform/GlobalHotkey.h"
#include "platform/Updater.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace SettingsPaneLayout;

SettingsGeneralPane::SettingsGeneralPane(SettingsViewState& state, ShortcutRecorder& shortcut,
                                         Updater& updater, QWidget* parent)
    : QWidget(parent), state_(state), shortcut_(shortcut),
      shortcutField_(new QKeySequenceEdit(shortcut.keys(), this)),
      shortcutRefusal_(caption({}, this, TextTone::red)), copySound_(new QComboBox(this))
{
    auto* pane = group(18);
    setLayout(pane);
    pane->addWidget(heading(QStringLiteral("General"), this));

    auto* quickSearch = group(6);
    auto* shortcutRow = new QHBoxLayout;
    shortcutRow->setSpacing(8);
    shortcutRow->addWidget(
        new ToneLabel(QStringLiteral("Quick search:"), bodyPoints, TextTone::primary, this));
    shortcutField_->setMaximumWidth(260);
    shortcutRow->addWidget(shortcutField_, 1);
    quickSearch->addLayout(shortcutRow);
    // Hidden explicitly, because shortcutRefusal() takes the hidden flag to mean that nothing was
    // refused.
    shortcutRefusal_->hide();
    quickSearch->addWidget(shortcutRefusal_);
    quickSearch->addWidget(caption(QStringLiteral("Opens the floating search panel from anywhere. "
                                                  "Click the field and press a new key "
                                                  "combination to change it."),
                                   this));
    pane->addLayout(quickSearch);
    // Recording waits for the end of the edit, so a combination still being entered isn't offered
    // to the recorder key by key.
    connect(shortcutField_, &QKeySequenceEdit::editingFinished, this,
            &SettingsGeneralPane::recordShortcut);
    // The field would name the keys its own way ("Meta+Ctrl+Space"); the
    // notices and the guide say "Ctrl+Super+Space".
    connect(shortcutField_, &QKeySequenceEdit::keySequenceChanged, this,
            &SettingsGeneralPane::nameShortcut);
    // The field got its keys at construction, before the connection above existed, so the first
    // naming has to be asked for.
    nameShortcut();

    auto* sound = group(6);
    auto* soundRow = new QHBoxLayout;
    soundRow->setSpacing(8);
    soundRow->addWidget(
        new ToneLabel(QStringLiteral("Copy sound:"), bodyPoints, TextTone::primary, this));
    // The raw value travels as item data, so storing and finding a sound doesn't depend on the
    // label's wording.
    for (CopySoundOption option : CopySoundOption::allCases())
        copySound_->addItem(option.label(), option.rawValue());
    copySound_->setMaximumWidth(260);
    soundRow->addWidget(copySound_, 1);
    sound->addLayout(soundRow);
    sound->addWidget(caption(
        QStringLiteral("Played after a snippet is copied. Choose None for visual feedback only."),
        this));
    pane->addLayout(sound);
    showCopySound();
    // The activated signal comes only from the user's choice. Setting the index in showCopySound
    // doesn't emit it, so showing the stored sound never picks it again.
    connect(copySound_, &QComboBox::activated, this, [this](int index) {
        state_.pickCopySound(copySound_->itemData(index).toString());
        showCopySound();
    });

    auto* updates = group(6);
    auto* check = new QPushButton(QStringLiteral("Check for Updates…"), this);
    connect(check, &QPushButton::clicked, this, [this, &updater] {
        const UpdateCheck found = updater.checkForUpdates();
        QMessageBox::information(window(), found.title, found.message);
    });
    updates->addWidget(check, 0, Qt::AlignLeft);
    updates->addWidget(caption(QStringLiteral("Quillory is updated by your system's package "
                                              "manager; this button fetches nothing."),
                               this));
    pane->addLayout(updates);
    pane->addStretch(1);
}

QString SettingsGeneralPane::shortcutRefusal() const
{
    // isHidden tells whether the label itself was hidden. A test of isVisible would also fail
    // while the window or this pane is off screen, and would lose a refusal that still stands.
    return shortcutRefusal_->isHidden() ? QString() : shortcutRefusal_->text();
}

void SettingsGeneralPane::recordShortcut()
{
    // The result holds either success or the reason for the refusal; error() is read only in the
    // second case.
    const auto recorded = shortcut_.record(shortcutField_->keySequence());
    shortcutRefusal_->setText(recorded ? QString() : recorded.error());
    shortcutRefusal_->setVisible(!recorded);
    // The field shows the combination in force: the new one, or the one kept.
    shortcutField_->setKeySequence(shortcut_.keys());
    // Setting an equal sequence emits no keySequenceChanged, yet the field may have put back its
    // own wording, so the name is written again here.
    nameShortcut();
}

void SettingsGeneralPane::nameShortcut()
{
    // The text is shown by a line edit inside the key field. Only that text is replaced; the key
    // sequence stays untouched. If no such child is found, the field keeps its own wording.
    if (auto* shown = shortcutField_->findChild<QLineEdit*>())
        shown->setText(hotkeyText(shortcutField_->keySequence()));
}

QString SettingsGeneralPane::shortcutName() const
{
    const auto* shown = shortcutField_->findChild<QLineEdit*>();
    return shown ? shown->text() : QString();
}

void SettingsGeneralPane::showCopySound()
{
    // A stored value that is none of the options selects none.
    copySound_->setCurrentIndex(copySound_->findData(state_.copySoundRaw()));
}
