// The setup texts for agent clients, against the exact texts each client's
// configuration expects.
#include "QtPrinters.h"
#include "agent/MCPClientInstall.h"

#include <gtest/gtest.h>

using namespace MCPClientInstall;

namespace {

// The address passed to setup for every case. The expected texts below spell it out again instead
// of building it from this constant, so a change here has to be made in all four of them too.
const QString url = QStringLiteral("http://127.0.0.1:51703/mcp");

// One row of the table: the client to ask about and the whole Setup it must produce.
struct SetupCase {
    Client client;
    // Filled in order with the kind (a terminal command, or a config file with its path), the text
    // to copy, the button label and the hint.
    Setup expected;
};

class ClientSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(ClientSetup, GivesTheClientsTextButtonAndHint)
{
    // Compares whole Setup values, so a difference in one space, line break or hint word is enough
    // to fail the case.
    EXPECT_EQ(setup(GetParam().client, url), GetParam().expected);
}

// Runs the test once per row; a client without a row is not checked here. The JSON texts expect
// two-space indents, a space on both sides of each colon and no newline after the last brace. The
// final lambda names each case after the client's raw value, which GoogleTest requires to be
// unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Clients, ClientSetup,
    ::testing::Values(
        SetupCase{Client::claudeCode,
                  {SetupKind::terminalCommand(),
                   QStringLiteral("claude mcp add --transport http --scope user quillory "
                                  "\"http://127.0.0.1:51703/mcp\""),
                   QStringLiteral("Copy command"),
                   QStringLiteral("Paste in Terminal, then restart Claude Code.")}},
        SetupCase{Client::cursor,
                  {SetupKind::configFile(QStringLiteral("~/.cursor/mcp.json")),
                   QStringLiteral("{\n"
                                  "  \"mcpServers\" : {\n"
                                  "    \"quillory\" : {\n"
                                  "      \"url\" : \"http://127.0.0.1:51703/mcp\"\n"
                                  "    }\n"
                                  "  }\n"
                                  "}"),
                   QStringLiteral("Copy config"),
                   QStringLiteral("Merge into ~/.cursor/mcp.json, then restart Cursor.")}},
        SetupCase{
            Client::codexCLI,
            {SetupKind::configFile(QStringLiteral("~/.codex/config.toml")),
             QStringLiteral("[mcp_servers.quillory]\n"
                            "command = \"npx\"\n"
                            "args = [\"-y\", \"mcp-remote\", \"http://127.0.0.1:51703/mcp\"]"),
             QStringLiteral("Copy config"),
             QStringLiteral("Add to ~/.codex/config.toml — bridges via npx mcp-remote "
                            "(needs Node).")}},
        // Sorted keys put "args" before "command".
        SetupCase{
            Client::claudeDesktop,
            {SetupKind::configFile(QStringLiteral("~/.config/Claude/claude_desktop_config.json")),
             QStringLiteral("{\n"
                            "  \"mcpServers\" : {\n"
                            "    \"quillory\" : {\n"
                            "      \"args\" : [\n"
                            "        \"-y\",\n"
                            "        \"mcp-remote\",\n"
                            "        \"http://127.0.0.1:51703/mcp\"\n"
                            "      ],\n"
                            "      \"command\" : \"npx\"\n"
                            "    }\n"
                            "  }\n"
                            "}"),
             QStringLiteral("Copy config"),
             QStringLiteral("Merge into Claude Desktop's config — bridges via npx "
                            "mcp-remote (needs Node).")}}),
    [](const auto& instance) { return rawValue(instance.param.client).toStdString(); });

} // namespace
