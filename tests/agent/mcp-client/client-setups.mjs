// Reads the configuration entries Quillory copies for Cursor and Claude
// Desktop as those clients do (JSON), and connects the Model Context Protocol
// TypeScript SDK client to the server each one names.
// Usage: node client-setups.mjs <cursor mcp.json> <claude_desktop_config.json>
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [cursorFile, desktopFile] = process.argv.slice(2);

async function listToolsAt(url) {
  const client = new Client({ name: "quillory-client-setup", version: "1.0.0" });
  await client.connect(new StreamableHTTPClientTransport(new URL(url)));
  const { tools } = await client.listTools();
  assert.ok(tools.some((t) => t.name === "search_snippets"));
  await client.close();
}

const cursor = JSON.parse(readFileSync(cursorFile, "utf8"));
assert.deepEqual(Object.keys(cursor.mcpServers), ["quillory"]);
await listToolsAt(cursor.mcpServers.quillory.url);

const desktop = JSON.parse(readFileSync(desktopFile, "utf8"));
const bridge = desktop.mcpServers.quillory;
assert.equal(bridge.command, "npx");
assert.deepEqual(bridge.args.slice(0, 2), ["-y", "mcp-remote"]);
await listToolsAt(bridge.args[2]);
console.log("ok");
