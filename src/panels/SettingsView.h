// The Settings window: a bar of the four categories across the top and the
// selected category's pane below it in a scroll area, 500 × 600. Each
// control stores its setting the moment it changes; closing the window saves
// nothing and gives the application its desktop appearance back.
#pragma once

#include "panels/SettingsCategory.h"
#include "panels/SettingsDataPane.h"
#include "panels/SettingsViewState.h"

#include <QWidget>

#include <functional>
#include <map>

class Clipboard;
class MCPServerController;
class MCPSettingsPane;
class MCPSettingsPaneModel;
class MCPWriteCoordinator;
class QAbstractButton;
class QStackedWidget;
class SettingsColorPane;
class SettingsGeneralPane;
class ShortcutRecorder;
class Updater;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        SettingsViewState::Services state;
        Updater& updater;
        MCPServerController& server;
        Clipboard& clipboard;
        const MCPWriteCoordinator& writes;
        SettingsDataPane::Folders folders;
        ShortcutRecorder& shortcut;
    };

    // Its size, of which a screen too low for it takes height off the
    // scrolling pane area, down to `shortestHeight`.
    static constexpr QSize fixedSize{500, 600};
    static constexpr int shortestHeight = 320;

    explicit SettingsView(const Services& services, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsViewState& state() { return *state_; }
    QAbstractButton* categoryButton(SettingsCategory category) const;
    // The pane shown in the scroll area.
    QWidget* currentPane() const;
    SettingsGeneralPane* generalPane() const { return general_; }
    SettingsColorPane* colorPane() const { return color_; }
    SettingsDataPane* dataPane() const { return data_; }
    MCPSettingsPane* integrationsPane() const { return integrations_; }

signals:
    void backUpRequested();
    void restoreRequested();
    void openFolderRequested(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;
    // Closed, minimised or destroyed: the preview ends with the window on screen.
    void hideEvent(QHideEvent* event) override;

private:
    void showSelectedCategory();

    SettingsViewState* state_ = nullptr;
    MCPSettingsPaneModel* integrationsModel_ = nullptr;
    std::map<SettingsCategory, QAbstractButton*> buttons_;
    QStackedWidget* panes_ = nullptr;
    SettingsGeneralPane* general_ = nullptr;
    SettingsColorPane* color_ = nullptr;
    SettingsDataPane* data_ = nullptr;
    MCPSettingsPane* integrations_ = nullptr;
};
