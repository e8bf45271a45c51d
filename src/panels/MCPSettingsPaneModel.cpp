/*
 * Turns the MCP server controller's state into the texts, icons and flags the Integrations pane
 * shows, and carries out its copy actions. Status and endpoint are read from the controller on
 * each call, and the controller's signals are passed on as one changed signal that tells the pane
 * to read again. The endpoint URL is optional, and without one the client rows are disabled.
 */
#include "panels/MCPSettingsPaneModel.h"

#include "agent/MCPWriteCoordinator.h"
#include "delivery/SnippetCopier.h"
#include "platform/Clipboard.h"
#include "text/CountedText.h"

using MCPClientInstall::Client;
using MCPClientInstall::SetupKind;

MCPSettingsPaneModel::MCPSettingsPaneModel(MCPServerController& controller, Clipboard& clipboard,
                                           const MCPWriteCoordinator& writes, QObject* parent)
    : QObject(parent), controller_(controller), clipboard_(clipboard), writes_(writes)
{
    // The braced list needs all three signals to have the same type; one with other parameters
    // would need a connect of its own.
    for (auto signal : {&MCPServerController::statusChanged, &MCPServerController::isEnabledChanged,
                        &MCPServerController::requestCountChanged})
        connect(&controller_, signal, this, &MCPSettingsPaneModel::changed);
}

MCPSettingsPaneModel::Chip MCPSettingsPaneModel::chip(const MCPServerController::Status& status,
                                                      int requestCount)
{
    const QString dot = QStringLiteral("circle.fill");
    switch (status.kind) {
    case MCPServerController::Status::Kind::running: {
        QString text = QStringLiteral("Running");
        // A count of 0 leaves the text at "Running"; from 1 on the number served is added.
        if (requestCount >= 1)
            text += QStringLiteral(" · ") + text::counted(requestCount, "request", "requests") +
                    QStringLiteral(" served");
        return {dot, Chip::Tone::green, text};
    }
    case MCPServerController::Status::Kind::starting:
        return {dot, Chip::Tone::orange, QStringLiteral("Starting…")};
    case MCPServerController::Status::Kind::stopped:
        return {dot, Chip::Tone::secondary, QStringLiteral("Stopped")};
    case MCPServerController::Status::Kind::failed:
        return {QStringLiteral("exclamationmark.triangle.fill"), Chip::Tone::red,
                QStringLiteral("Error · ") + status.message};
    }
    // The switch has no default, so a compiler can warn about a new kind; the empty chip covers a
    // value outside the enum.
    return {};
}

bool MCPSettingsPaneModel::showsSetup() const
{
    return controller_.status().kind == MCPServerController::Status::Kind::running;
}

bool MCPSettingsPaneModel::showsReadOnlyNotice() const
{
    // Applies only while the server runs and no app data binding is present in the write
    // coordinator.
    return showsSetup() && !writes_.appDataBinding();
}

MCPSettingsPaneModel::ClientRow MCPSettingsPaneModel::clientRow(Client client) const
{
    const auto url = controller_.endpointURL();
    // The row keeps its name and icon without an endpoint, but has no instruction and a disabled
    // "Copy" button.
    if (!url)
        return {displayName(client), icon(client), {}, QStringLiteral("Copy"), false};
    const MCPClientInstall::Setup setup = MCPClientInstall::setup(client, *url);
    return {displayName(client), icon(client), setup.instruction, setup.actionLabel, true};
}

QString MCPSettingsPaneModel::displayName(Client client)
{
    switch (client) {
    case Client::claudeCode:
        return QStringLiteral("Claude Code");
    case Client::cursor:
        return QStringLiteral("Cursor");
    case Client::codexCLI:
        return QStringLiteral("Codex CLI");
    case Client::claudeDesktop:
        return QStringLiteral("Claude Desktop");
    }
    return {};
}

QString MCPSettingsPaneModel::icon(Client client)
{
    switch (client) {
    case Client::claudeCode:
        return QStringLiteral("terminal");
    case Client::cursor:
        return QStringLiteral("cursorarrow.rays");
    case Client::codexCLI:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Client::claudeDesktop:
        return QStringLiteral("menubar.dock.rectangle");
    }
    return {};
}

void MCPSettingsPaneModel::copySetup(Client client)
{
    // The endpoint is read again, as it may have gone since the row was drawn. In that case the
    // clipboard and the notice stay as they were.
    const auto url = controller_.endpointURL();
    if (!url)
        return;
    const MCPClientInstall::Setup setup = MCPClientInstall::setup(client, *url);
    SnippetCopier::putOnClipboard(clipboard_, setup.snippet);
    // A config file has to be merged, so the notice names its path; otherwise the copied text is a
    // command to run in a terminal.
    if (setup.kind.kind == SetupKind::Kind::configFile)
        installNotice_ = displayName(client) + QStringLiteral(" config copied — merge it into ") +
                         setup.kind.path + QLatin1Char('.');
    else
        installNotice_ =
            displayName(client) + QStringLiteral(" command copied — paste it in Terminal and run.");
    // The controller knows nothing of the copy, so the model signals here itself to make the pane
    // show the notice.
    emit changed();
}

QString MCPSettingsPaneModel::manualJSON() const
{
    // While the server has no endpoint, the URL is built from the loopback address and the
    // configured port, so there is JSON to show either way.
    const QString url = controller_.endpointURL().value_or(
        QStringLiteral("http://127.0.0.1:%1/mcp").arg(controller_.configuredPort()));
    return MCPClientInstall::urlConfigurationJSON(url);
}

void MCPSettingsPaneModel::copyManualJSON()
{
    // Built by the same method as the text on screen, so both match; this copy sets no notice.
    SnippetCopier::putOnClipboard(clipboard_, manualJSON());
}
