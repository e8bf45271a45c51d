/*
 * Builds the text a user copies to connect a coding-agent client to the server. setup() picks the
 * form by client: a shell command, a JSON entry holding the URL, or a JSON or TOML entry that
 * starts a bridge process. Both JSON forms pass through one wrapper, while the command and the
 * TOML are filled-in templates.
 */
#include "agent/MCPClientInstall.h"

#include "library/JsonWriter.h"

namespace MCPClientInstall {

namespace {

QString serversJSON(JsonNode server)
{
    JsonNode servers = JsonNode::object(1);
    // The same name is spelled out in the terminal command and the TOML table header, so a rename
    // has to touch all three.
    servers.insert(QStringLiteral("quillory"), std::move(server));
    JsonNode root = JsonNode::object(1);
    root.insert(QStringLiteral("mcpServers"), std::move(servers));
    // Sorting decides the output order, not insertion: the bridge entry inserts "command" first
    // but prints "args" first.
    const JsonWriter::Options options{.pretty = true, .sortKeys = true, .escapeSlashes = false};
    return QString::fromUtf8(JsonWriter::write(root, options));
}

} // namespace

const std::array<Client, 4>& allClients()
{
    // Raising the array size without adding an entry would still compile and value-initialise the
    // last element to claudeCode, listing it twice.
    static const std::array<Client, 4> clients{Client::claudeCode, Client::cursor, Client::codexCLI,
                                               Client::claudeDesktop};
    return clients;
}

QString rawValue(Client client)
{
    switch (client) {
    case Client::claudeCode:
        return QStringLiteral("claudeCode");
    case Client::cursor:
        return QStringLiteral("cursor");
    case Client::codexCLI:
        return QStringLiteral("codexCLI");
    case Client::claudeDesktop:
        return QStringLiteral("claudeDesktop");
    }
    return {};
}

Setup setup(Client client, const QString& url)
{
    switch (client) {
    case Client::claudeCode:
        return {
            SetupKind::terminalCommand(),
            QStringLiteral("claude mcp add --transport http --scope user quillory \"%1\"").arg(url),
            QStringLiteral("Copy command"),
            QStringLiteral("Paste in Terminal, then restart Claude Code.")};
    case Client::cursor:
        // The path stands both in the kind and in the hint; keep the two alike.
        return {SetupKind::configFile(QStringLiteral("~/.cursor/mcp.json")),
                urlConfigurationJSON(url), QStringLiteral("Copy config"),
                QStringLiteral("Merge into ~/.cursor/mcp.json, then restart Cursor.")};
    case Client::codexCLI:
        return {SetupKind::configFile(QStringLiteral("~/.codex/config.toml")),
                tomlConfiguration(url), QStringLiteral("Copy config"),
                QStringLiteral("Add to ~/.codex/config.toml — bridges via npx mcp-remote "
                               "(needs Node).")};
    case Client::claudeDesktop:
        // The desktop client keeps its configuration under the XDG config
        // folder on Linux.
        return {
            SetupKind::configFile(QStringLiteral("~/.config/Claude/claude_desktop_config.json")),
            bridgeConfigurationJSON(url), QStringLiteral("Copy config"),
            QStringLiteral("Merge into Claude Desktop's config — bridges via npx mcp-remote "
                           "(needs Node).")};
    }
    // Reached only by a value outside the enum; the result is a terminalCommand kind with empty
    // texts.
    return {};
}

QString urlConfigurationJSON(const QString& url)
{
    JsonNode server = JsonNode::object(1);
    server.insert(QStringLiteral("url"), url);
    return serversJSON(std::move(server));
}

QString bridgeConfigurationJSON(const QString& url)
{
    JsonNode args = JsonNode::array(3);
    // Must precede the package name, as npx hands later arguments to the package; it skips the
    // install prompt.
    args.append(QStringLiteral("-y"));
    args.append(QStringLiteral("mcp-remote"));
    args.append(url);
    JsonNode server = JsonNode::object(2);
    server.insert(QStringLiteral("command"), QStringLiteral("npx"));
    server.insert(QStringLiteral("args"), std::move(args));
    return serversJSON(std::move(server));
}

QString tomlConfiguration(const QString& url)
{
    // Keep these arguments in step with bridgeConfigurationJSON.
    return QStringLiteral("[mcp_servers.quillory]\n"
                          "command = \"npx\"\n"
                          "args = [\"-y\", \"mcp-remote\", \"%1\"]")
        .arg(url);
}

} // namespace MCPClientInstall
