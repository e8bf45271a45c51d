// Drives the agent server with the Model Context Protocol TypeScript SDK
// client over Streamable HTTP: lists the tools, searches, creates, updates,
// moves and reads back. Usage: node end-to-end.mjs <endpoint URL> <seed id>
// Exits non-zero with a message on the first mismatch.
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [endpoint, seedId] = process.argv.slice(2);
const client = new Client({ name: "quillory-end-to-end", version: "1.0.0" });
await client.connect(new StreamableHTTPClientTransport(new URL(endpoint)));

async function call(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, false, `${name} failed: ${JSON.stringify(result.content)}`);
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

const { tools } = await client.listTools();
assert.deepEqual(tools.map((t) => t.name), [
  "search_snippets", "get_snippet", "list_folders", "get_syntax_guide",
  "create_snippet", "update_snippet", "move_snippet", "launch_snippet",
]);

const found = await call("search_snippets", { query: "order thank-you" });
assert.ok(found.count >= 1);
assert.equal(found.results[0].id, seedId);
assert.equal(found.results[0].list_title, "Replies");

const seed = await call("get_snippet", { id: seedId.toLowerCase() });
assert.equal(seed.content, "Thanks for your order, {{client_name}}!");
assert.deepEqual(seed.custom_variables.map((v) => v.key), ["client_name"]);

const created = await call("create_snippet", {
  content: ":::description\nStaging deploy\n:::\nDeploy {{service}} to staging",
});
assert.equal(created.action, "created");
assert.equal(created.list_title, "AI Inbox");
assert.equal(created.description, "Staging deploy");
assert.equal(created.launch_target, null);

const updated = await call("update_snippet", {
  id: created.id,
  content: "Deploy {{service}} to production",
  launch_target: "terminal",
});
assert.equal(updated.action, "updated");
assert.equal(updated.launch_target, "terminal");
assert.equal(updated.description, "Staging deploy");

const moved = await call("move_snippet", { id: created.id, list_name: "projects" });
assert.equal(moved.action, "moved");
assert.equal(moved.list_title, "Projects");

const readBack = await call("get_snippet", { id: created.id });
assert.equal(readBack.content, "Deploy {{service}} to production");
assert.equal(readBack.list_title, "Projects");
assert.equal(readBack.needs_review, true);
assert.deepEqual(readBack.custom_variables.map((v) => v.key), ["service"]);

const outline = await call("list_folders", {});
const work = outline.folders.find((f) => f.name === "Work");
assert.equal(work.lists.find((l) => l.title === "Projects").snippet_count, 1);

const search = await call("search_snippets", { query: "production" });
assert.equal(search.results[0].id, created.id);

const guide = await client.callTool({ name: "get_syntax_guide", arguments: {} });
assert.equal(guide.isError, false);
assert.ok(guide.content[0].text.startsWith("# Quillory snippet syntax"));
assert.equal(guide.structuredContent, undefined);

const refused = await client.callTool({ name: "update_snippet", arguments: { id: created.id } });
assert.equal(refused.isError, true);
assert.equal(refused.content[0].text,
  "Nothing to update: pass content, description, launch_target, and/or app_run.");

await client.ping();
await client.close();
console.log(`ok ${created.id}`);
