// The setup texts for coding-agent clients: for each supported client, the
// text to copy (a command or a configuration entry) naming the agent
// server's endpoint, the file it belongs in, and the button and hint the
// Integrations pane shows. Pure functions of the client and the URL.
#pragma once

#include <QString>

#include <array>

namespace MCPClientInstall {

enum class Client { claudeCode, cursor, codexCLI, claudeDesktop };

// Every client, in the order the pane lists them.
const std::array<Client, 4>& allClients();
// "claudeCode", "cursor", "codexCLI", "claudeDesktop".
QString rawValue(Client client);

struct SetupKind {
    enum class Kind { configFile, terminalCommand };
    Kind kind = Kind::terminalCommand;
    // The file the text belongs in, for a configuration entry.
    QString path;

    static SetupKind configFile(QString path) { return {Kind::configFile, std::move(path)}; }
    static SetupKind terminalCommand() { return {}; }
    bool operator==(const SetupKind&) const = default;
};

struct Setup {
    SetupKind kind;
    QString snippet;     // what goes on the clipboard
    QString actionLabel; // the button's title
    QString instruction; // the hint under the client's name
    bool operator==(const Setup&) const = default;
};

Setup setup(Client client, const QString& url);

// {"mcpServers": {"quillory": {"url": URL}}}, pretty-printed with sorted keys
// and unescaped slashes.
QString urlConfigurationJSON(const QString& url);
// The same server entry reached through the npx mcp-remote bridge.
QString bridgeConfigurationJSON(const QString& url);
// The [mcp_servers.quillory] table for the npx mcp-remote bridge.
QString tomlConfiguration(const QString& url);

} // namespace MCPClientInstall
