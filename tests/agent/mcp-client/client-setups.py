"""Reads the Codex CLI entry Quillory copies with Python's TOML reader, and
splits the Claude Code command as a shell does; prints what each names as
JSON. Usage: python3 client-setups.py <config.toml> <command file>"""
import json
import shlex
import sys
import tomllib

with open(sys.argv[1], "rb") as toml_file:
    codex = tomllib.load(toml_file)["mcp_servers"]["quillory"]
with open(sys.argv[2], encoding="utf-8") as command_file:
    command = shlex.split(command_file.read())
print(json.dumps({"codex": codex, "claudeCode": command}))
