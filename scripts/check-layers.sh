#!/usr/bin/env bash
# Fails on any #include that runs against the layers:
#   app -> panels -> sidebar, delivery, editor, agent -> library -> template -> text
# Each folder of src/ includes only itself and what stands to its right;
# sidebar, delivery, editor and agent never include each other, but for
# agent -> delivery: an agent's launch goes out the way every launch does. Every folder
# but text and template may include the platform's interfaces
# (src/platform/*.h); its implementations (src/platform/<kind>/) are reached
# from app alone. Tests keep their folder's layer; the fuzz harnesses
# (tests/fuzz) reach every layer below panels. Every folder may include
# result (the outcome type of every boundary), which includes nothing of
# ours. The benchmarks may use the tests' support (its memory-backed seams).
# Every module a folder of src/, tests/ or bench/ includes is named in
# that folder's CMakeLists.txt. Includes written with angle brackets are held
# to the same rules; the file under tests/layers breaks them on purpose (the
# build must refuse it).
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.h' --include='*.cpp' \
  src tests bench |
  awk '
function declared(dir, layer,    file, text, line) {
  file = dir "/CMakeLists.txt"
  if (!(file in cmake)) {
    text = ""
    while ((getline line < file) > 0)
      text = text " " line
    close(file)
    cmake[file] = text " "
  }
  return cmake[file] ~ ("[^A-Za-z0-9_]quillory_" layer "[^A-Za-z0-9_]")
}
BEGIN {
  allowed["text"] = "text result"
  allowed["template"] = "template text result"
  allowed["library"] = "library template text platform result"
  allowed["sidebar"] = "sidebar library template text platform result"
  allowed["delivery"] = "delivery library template text platform result"
  allowed["editor"] = "editor library template text platform result"
  allowed["agent"] = "agent delivery library template text platform result"
  allowed["panels"] = "panels sidebar delivery editor agent library template text platform result"
  allowed["app"] = "app panels sidebar delivery editor agent library template text platform result"
  allowed["platform"] = "platform result"
  allowed["result"] = "result"
  allowed["fuzz"] = "delivery editor agent library template text platform result"
  status = 0
}
{
  # <tree>/<folder>/<path>:<line>:<text>
  colon = index($0, ":")
  file = substr($0, 1, colon - 1)
  rest = substr($0, colon + 1)
  colon = index(rest, ":")
  line = substr(rest, 1, colon - 1)
  text = substr(rest, colon + 1)
  angled = 0
  if (match(text, /"[^"]*"/)) {
    target = substr(text, RSTART + 1, RLENGTH - 2)
  } else if (match(text, /<[^>]*>/)) {
    target = substr(text, RSTART + 1, RLENGTH - 2)
    angled = 1
  } else
    next
  split(file, parts, "/")
  tree = parts[1]
  module = tree == "bench" ? "app" : parts[2]
  dir = tree == "bench" ? "bench" : tree "/" module
  layer = target
  sub(/\/.*/, "", layer)
  if (angled && index(target, "/") == 0)
    next # a system or library header
  if (angled && !(layer in allowed) && layer != "support")
    next
  if (tree == "tests" && module == "layers")
    next
  if (tree == "tests" && (module == "support" || index(target, "/") == 0))
    next # the test support and a test folder'"'"'s own helpers
  if (tree == "bench" && index(target, "/") == 0)
    next # the benchmarks'"'"' own helpers
  reason = ""
  if (!(module in allowed))
    reason = dir " is not a known layer"
  else if (index(target, "/") == 0)
    reason = "includes name their folder"
  else if (layer == "support" && (tree == "tests" || tree == "bench"))
    reason = ""
  else if (index(" " allowed[module] " ", " " layer " ") == 0)
    reason = module " may not include " layer
  else if (tree == "src" && layer == "platform" && module != "platform" && module != "app" &&
           target ~ /^platform\/[^\/]+\//)
    reason = "only app reaches the platform implementations"
  else if (layer != module && !declared(dir, layer))
    reason = dir "/CMakeLists.txt does not name quillory_" layer
  if (reason != "") {
    printf "%s:%s: #include %s%s%s: %s\n", file, line, angled ? "<" : "\"", target,
           angled ? ">" : "\"", reason > "/dev/stderr"
    status = 1
  }
}
END {
  if (status)
    print "check-layers: includes run against the layers (README, Layout)" > "/dev/stderr"
  exit status
}'
