// The Integrations pane of Settings, drawn from MCPSettingsPaneModel: the
// server switch, the status chip, and while the server runs the client
// setup rows and the manual JSON.
#pragma once

#include "agent/MCPClientInstall.h"

#include <QWidget>

#include <array>

class MCPSettingsPaneModel;
class MCPStatusChip;
class QAbstractButton;
class QLabel;
class QPushButton;
class ToneLabel;

class MCPSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit MCPSettingsPane(MCPSettingsPaneModel& model, QWidget* parent = nullptr);

    QAbstractButton* enableSwitch() const { return switch_; }
    QPushButton* copyButton(MCPClientInstall::Client client) const;
    QPushButton* copyJSONButton() const { return copyJSON_; }
    QWidget* setupSection() const { return setup_; }
    QString chipText() const;
    QString installNoticeText() const;

protected:
    // Whether a main window holds the library changes without a signal.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MCPSettingsPaneModel& model_;
    QAbstractButton* switch_ = nullptr;
    MCPStatusChip* chip_ = nullptr;
    QWidget* readOnlyNotice_ = nullptr;
    QWidget* setup_ = nullptr;
    std::array<ToneLabel*, 4> instructions_{};
    std::array<QPushButton*, 4> copyButtons_{};
    QWidget* installNotice_ = nullptr;
    ToneLabel* installNoticeText_ = nullptr;
    QPushButton* copyJSON_ = nullptr;
    QLabel* manualJSON_ = nullptr;
};
