// One tool call through the Model Context Protocol TypeScript SDK client over
// Streamable HTTP, for tests that drive the running program between calls.
// Usage: node call-tool.mjs <endpoint URL> <tool name> <arguments as JSON>
// Prints one JSON line: isError, the first text content, the structured
// content and how long the call itself took in milliseconds.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [endpoint, name, args] = process.argv.slice(2);
const client = new Client({ name: "quillory-call-tool", version: "1.0.0" });
await client.connect(new StreamableHTTPClientTransport(new URL(endpoint)));
const started = performance.now();
// A launch may wait on the user for as long as they take.
const result = await client.callTool({ name, arguments: JSON.parse(args) }, undefined, {
  timeout: 600000,
});
const ms = Math.round(performance.now() - started);
console.log(JSON.stringify({
  isError: result.isError === true,
  text: result.content[0]?.text ?? "",
  result: result.structuredContent ?? null,
  ms,
}));
await client.close();
