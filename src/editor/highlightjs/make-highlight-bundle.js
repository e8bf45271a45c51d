// Build step: joins highlight.js's CommonJS core and every language it
// registers in lib/index.js into one script that a bare JavaScript engine can
// evaluate, and copies the package's licence beside it.
// Usage: node make-highlight-bundle.js <node_modules/highlight.js> <output folder>
'use strict';
const fs = require('fs');
const path = require('path');

const [packageDir, outDir] = process.argv.slice(2);
const lib = path.join(packageDir, 'lib');
const version = JSON.parse(fs.readFileSync(path.join(packageDir, 'package.json'), 'utf8')).version;

function asModule(file) {
  const source = fs.readFileSync(path.join(lib, file), 'utf8');
  return '(function () {\nvar module = { exports: {} };\nvar exports = module.exports;\n' +
    source + '\nreturn module.exports;\n})()';
}

const registrations = [];
const pattern = /^hljs\.registerLanguage\('([^']+)', require\('\.\/languages\/([^']+)'\)\);$/;
for (const line of fs.readFileSync(path.join(lib, 'index.js'), 'utf8').split('\n')) {
  const m = pattern.exec(line.trim());
  if (m) registrations.push([m[1], `languages/${m[2]}.js`]);
}
if (registrations.length < 100) throw new Error('unexpected lib/index.js layout');

let out = `// highlight.js ${version}, joined for Quillory. Licence: LICENSE (BSD 3-Clause).\n`;
out += "var console = { log: function () {}, warn: function () {}, error: function () {}, info: function () {} };\n";
out += `var hljs = ${asModule('core.js')};\n`;
for (const [name, file] of registrations)
  out += `hljs.registerLanguage(${JSON.stringify(name)}, ${asModule(file)});\n`;
// The one entry point the program calls: code and language arrive as
// arguments; the result is highlight.js's HTML, or null for an unknown language.
out += `function quilloryHighlight(code, language) {
  if (typeof code !== 'string' || typeof language !== 'string' || !hljs.getLanguage(language))
    return null;
  return hljs.highlight(code, { language: language, ignoreIllegals: true }).value;
}
`;
fs.mkdirSync(outDir, { recursive: true });
fs.writeFileSync(path.join(outDir, 'highlight-bundle.js'), out);
fs.copyFileSync(path.join(packageDir, 'LICENSE'), path.join(outDir, 'LICENSE'));
