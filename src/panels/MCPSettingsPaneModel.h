// What the Integrations pane shows and does: the server switch, the status
// chip, the client setup rows with the notice of the last copy, and the
// manual JSON; all read from the server controller and redrawn on its
// changes.
#pragma once

#include "agent/MCPClientInstall.h"
#include "agent/MCPServerController.h"

#include <QObject>
#include <QString>

#include <optional>

class Clipboard;
class MCPWriteCoordinator;

class MCPSettingsPaneModel : public QObject {
    Q_OBJECT
public:
    struct Chip {
        enum class Tone { green, orange, secondary, red };
        QString icon;
        Tone tone = Tone::secondary;
        QString text;
        bool operator==(const Chip&) const = default;
    };

    struct ClientRow {
        QString displayName;
        QString icon;
        QString instruction;
        QString actionLabel;
        bool enabled = false;
        bool operator==(const ClientRow&) const = default;
    };

    MCPSettingsPaneModel(MCPServerController& controller, Clipboard& clipboard,
                         const MCPWriteCoordinator& writes, QObject* parent = nullptr);

    bool isEnabled() const { return controller_.isEnabled(); }
    void setEnabled(bool enabled) { controller_.setEnabled(enabled); }

    Chip chip() const { return chip(controller_.status(), controller_.requestCount()); }
    static Chip chip(const MCPServerController::Status& status, int requestCount);

    // The setup rows and the manual setup are shown only while the server runs.
    bool showsSetup() const;
    // Running, but no main window holds the library for agents' writes.
    bool showsReadOnlyNotice() const;

    ClientRow clientRow(MCPClientInstall::Client client) const;
    static QString displayName(MCPClientInstall::Client client);
    static QString icon(MCPClientInstall::Client client);
    // Puts the client's setup on the clipboard and says so; nothing while
    // the server does not run.
    void copySetup(MCPClientInstall::Client client);
    // What the last copy of a client setup said, until the next one.
    const std::optional<QString>& installNotice() const { return installNotice_; }

    // The URL configuration for the running server, or for the configured port.
    QString manualJSON() const;
    // Puts the manual JSON on the clipboard; the notice stays as it is.
    void copyManualJSON();

signals:
    void changed();

private:
    MCPServerController& controller_;
    Clipboard& clipboard_;
    const MCPWriteCoordinator& writes_;
    std::optional<QString> installNotice_;
};
