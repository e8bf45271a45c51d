#!/usr/bin/env python3
"""Start-up and snippet-list figures, printed in milliseconds.

Runs build/bench/startup_bench (the program as main() runs it) in private XDG
folders on a library file and reports, from the moment the process was
started: the main window's first frame, its first frame with the library and the
first with the text of the shown list's cards, the agent server listening,
answering a ping and answering a search with snippets of the library, with a full and with an
empty preview cache; how long the program takes to exit while preview renders are still queued; and, under
strace, the file calls the GUI thread makes during start-up and scrolling.
Then runs build/bench/list_bench for the list of 1,000 snippets.

Usage:
  scripts/bench-views.py --data LIB/data.json [--runs 3] [--build build] [--xvfb]
                         [--reference OTHER_BUILD] [--startup-only]
  scripts/bench-views.py --starter [--runs 3]
Make a library with ../shared/perf/gen_library.py 10000 LIB 7. With
--reference, the start-up figures of another build's startup_bench (for
example one of main before a change) are measured in the same run,
alternating with this build's, and their ratios printed. With --long-thai N
the library gets a list of N snippets of 1 M Thai characters (words without
spaces in lines of 40, as the long-text benchmark's "thailines1mb") besides
its own, and only the start-up figures are taken: how soon the search finds
the library when long texts in a script with no spaces between words are in it.
"""
import argparse
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import uuid


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def prepare_root(root, data_json, cache_from, port):
    """XDG folders under root with the library, the settings and a cache."""
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(root, name.lower())
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    config = os.path.join(env["XDG_CONFIG_HOME"], "Quillory")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Quillory.conf"), "w") as f:
        f.write("[General]\nquillory.mcp.enabled=true\nquillory.mcp.port=%d\n" % port)
    data = os.path.join(env["XDG_DATA_HOME"], "Quillory")
    os.makedirs(data, mode=0o700, exist_ok=True)
    if data_json:
        shutil.copyfile(data_json, os.path.join(data, "data.json"))
        os.chmod(os.path.join(data, "data.json"), 0o600)
    if cache_from:
        shutil.copytree(cache_from, os.path.join(data, "DisplayCache"))
    if os.environ.get("DISPLAY") and os.environ.get("QT_QPA_PLATFORM") == "xcb":
        env["QT_QPA_PLATFORM"] = "xcb"
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
    return env, data


def parse_marks(text):
    marks = {}
    for line in text.splitlines():
        m = re.match(r"^(\w+) (-?[\d.]+)$", line.strip())
        if m:
            marks[m.group(1)] = float(m.group(2))
    return marks


def start_xvfb():
    """An X server for the whole run; its display name."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    return server, ":" + display


def run_startup(args, env, port, quit_after_ms=None, trace=None, build=None, bare=False):
    command = [os.path.join(build or args.build, "bench", "startup_bench")]
    started = time.time_ns()
    command += ["--started-ns", str(started), "--port", str(port)]
    if bare:
        command += ["--bare", "1"]
    if quit_after_ms is not None:
        command += ["--quit-after-ms", str(quit_after_ms)]
    if trace:
        command = ["strace", "-f", "-ttt", "-e", "trace=%file", "-o", trace] + command
    done = subprocess.run(command, env=env, capture_output=True, text=True,
                          timeout=900)
    ended = time.time_ns()
    marks = parse_marks(done.stdout)
    marks["exited"] = (ended - started) / 1e6
    if done.returncode != 0:
        sys.stderr.write(done.stderr[-2000:])
    return marks


def gui_file_calls(trace, main_pid, since_epoch=None, until_epoch=None, needle=None):
    """File calls of the process's main thread in a strace -f -ttt log."""
    calls = []
    with open(trace) as f:
        for line in f:
            parts = line.split(None, 2)
            if len(parts) < 3 or not parts[0].isdigit():
                continue
            if int(parts[0]) != main_pid:
                continue
            stamp = float(parts[1])
            if since_epoch is not None and stamp < since_epoch:
                continue
            if until_epoch is not None and stamp > until_epoch:
                continue
            if needle and needle not in parts[2]:
                continue
            calls.append(parts[2].strip())
    return calls


def traced_main_pid(trace):
    with open(trace) as f:
        for line in f:
            if "execve(" in line:
                return int(line.split()[0])
    return -1


# Thai words as running text has them, with no space between (HugeTexts.h).
THAI_WORDS = ["\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",
              "\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28",
              "\u0e04\u0e2d\u0e21\u0e1e\u0e34\u0e27\u0e40\u0e15\u0e2d\u0e23\u0e4c",
              "\u0e42\u0e1b\u0e23\u0e41\u0e01\u0e23\u0e21", "\u0e02\u0e49\u0e2d\u0e04\u0e27\u0e32\u0e21",
              "\u0e22\u0e32\u0e27\u0e21\u0e32\u0e01", "\u0e17\u0e38\u0e01\u0e04\u0e19"]


def thai_lines(length):
    """About `length` characters of Thai words in lines of at most 40."""
    lines, line, total = [], "", 0
    i = 0
    while total + 41 <= length:
        word = THAI_WORDS[i % len(THAI_WORDS)]
        i += 1
        if len(line) + len(word) > 40:
            lines.append(line)
            total += 1
            line = ""
        line += word
        total += len(word)
    lines.append(line)
    return "\n".join(lines)


def with_long_thai(data_json, count, folder):
    """A copy of the library file in `folder` with a list of `count` long Thai snippets."""
    with open(data_json) as f:
        library = json.load(f)
    text = thai_lines(1048576)
    snippets = [{"id": str(uuid.uuid4()).upper(), "content": text} for _ in range(count)]
    library["loosePrompts"] = [{"id": str(uuid.uuid4()).upper(), "title": "Long Thai",
                                "createdAt": 700000000.0, "snippets": snippets}] + \
        library.get("loosePrompts", [])
    target = os.path.join(folder, "data.json")
    with open(target, "w") as f:
        json.dump(library, f, ensure_ascii=False)
    return target


def median(values):
    return statistics.median(values) if values else float("nan")


def fill_cache(args, data_json):
    """A DisplayCache with every preview of the library, made once per library file."""
    key = "%s-%d" % (os.path.abspath(data_json).replace("/", "_"), int(os.path.getmtime(data_json)))
    target = os.path.join(args.build, "bench-views-cache", key)
    if os.path.isdir(target):
        return target
    with tempfile.TemporaryDirectory() as root:
        env, data = prepare_root(root, data_json, None, free_port())
        subprocess.run([os.path.join(args.build, "bench", "list_bench"), "--fill-cache"], env=env,
                       check=True, timeout=3600)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copytree(os.path.join(data, "DisplayCache"), target)
    return target


def startup_figures(args, data_json, cache_from, label):
    builds = [("", args.build)]
    if args.reference:
        builds.append(("reference ", args.reference))
    # An empty Qt window of the same size, started in turn with the others:
    # the floor of any Qt program on this machine at this moment.
    bare = "bare Qt"
    rows = {}
    for _ in range(args.runs):
        for tag, build in builds + [(bare, args.bare_build or args.build)]:
            with tempfile.TemporaryDirectory() as root:
                port = free_port()
                env, _ = prepare_root(root, data_json, cache_from, port)
                marks = run_startup(args, env, port, quit_after_ms=1000, build=build,
                                    bare=tag == bare)
                for name in ("window_painted", "window_painted_cpu", "library_painted",
                             "library_painted_cpu", "cards_drawn", "cards_drawn_cpu",
                             "server_listening", "server_answered", "server_searched"):
                    if name in marks:
                        rows.setdefault((tag, name), []).append(marks[name])
                if "quit_requested" in marks:
                    rows.setdefault((tag, "exit_after_quit"), []).append(
                        marks["exited"] - marks["quit_requested"])
    for (tag, name), values in sorted(rows.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        line = "%-22s %-10s %-16s median %8.1f ms   runs %s" % (
            label, tag or "this", name, median(values), " ".join("%.0f" % v for v in values))
        if tag and tag != bare and ("", name) in rows:
            line += "   this/reference %.2f" % (median(rows[("", name)]) / median(values))
        floor = name.replace("library_", "window_").replace("cards_drawn", "window_painted")
        if tag != bare and name.endswith(("_painted", "_painted_cpu", "_drawn", "_drawn_cpu")) \
                and (bare, floor) in rows:
            line += "   /bare Qt window %.2f" % (median(values) / median(rows[(bare, floor)]))
        print(line)


def strace_figures(args, data_json, cache_from, label):
    if not shutil.which("strace"):
        print("strace not installed: file calls not counted")
        return
    with tempfile.TemporaryDirectory() as root:
        port = free_port()
        env, _ = prepare_root(root, data_json, cache_from, port)
        trace = os.path.join(root, "trace")
        started = time.time()
        marks = run_startup(args, env, port, quit_after_ms=2000, trace=trace)
        pid = traced_main_pid(trace)
        painted = started + marks.get("window_painted", 0) / 1000
        cache_calls = gui_file_calls(trace, pid, needle="DisplayCache")
        after_paint = gui_file_calls(trace, pid, since_epoch=painted)
        print("%-28s GUI-thread file calls on the preview cache: %d; after the first frame: %d"
              % (label, len(cache_calls), len(after_paint)))
        for call in (cache_calls + after_paint)[:5]:
            print("    " + call[:140])


def list_figures(args, data_json, cache_from):
    # The figures come from a run of their own: strace slows every system
    # call the frames make, so the traced run only counts file calls.
    with tempfile.TemporaryDirectory() as root:
        env, _ = prepare_root(root, data_json, cache_from, free_port())
        command = [os.path.join(args.build, "bench", "list_bench")]
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=900)
        sys.stdout.write(done.stdout)
        if done.returncode != 0:
            sys.stderr.write(done.stderr[-2000:])
    if not shutil.which("strace"):
        print("strace not installed: file calls not counted")
        return
    with tempfile.TemporaryDirectory() as root:
        env, _ = prepare_root(root, data_json, cache_from, free_port())
        trace = os.path.join(root, "trace")
        command = ["strace", "-f", "-ttt", "-e", "trace=%file", "-o", trace] + command
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=900)
        if done.returncode != 0:
            sys.stderr.write(done.stderr[-2000:])
        marks = parse_marks(done.stdout)
        if os.path.exists(trace) and "scroll_begin_epoch" in marks:
            calls = gui_file_calls(trace, traced_main_pid(trace), marks["scroll_begin_epoch"],
                                   marks["scroll_end_epoch"])
            print("GUI-thread file calls while scrolling: %d" % len(calls))
            for call in calls[:5]:
                print("    " + call[:140])


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", help="a library file (data.json)")
    parser.add_argument("--starter", action="store_true", help="the starter library")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--xvfb", action="store_true", help="draw on an Xvfb server, not offscreen")
    parser.add_argument("--reference", help="another build directory to compare with")
    parser.add_argument("--bare-build",
                        help="the build whose startup_bench shows the empty Qt window "
                             "(default: --build)")
    parser.add_argument("--startup-only", action="store_true",
                        help="only the start-up figures with an empty preview cache (filling "
                             "the cache of a very large library takes long)")
    parser.add_argument("--long-thai", type=int, default=0, metavar="N",
                        help="add a list of N snippets of 1 M Thai characters to the library; "
                             "start-up figures only")
    args = parser.parse_args()
    if not args.data and not args.starter:
        parser.error("give --data or --starter")
    if args.xvfb:
        server, display = start_xvfb()
        os.environ["DISPLAY"] = display
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        try:
            run(args)
        finally:
            server.terminate()
    else:
        run(args)


def run(args):
    if args.starter:
        startup_figures(args, None, None, "starter library")
        strace_figures(args, None, None, "starter library")
        return
    if args.long_thai:
        with tempfile.TemporaryDirectory() as folder:
            data = with_long_thai(args.data, args.long_thai, folder)
            startup_figures(args, data, None, "%d long Thai snippets" % args.long_thai)
        return
    if args.startup_only:
        startup_figures(args, args.data, None, "empty preview cache")
        return
    cache = fill_cache(args, args.data)
    startup_figures(args, args.data, cache, "full preview cache")
    startup_figures(args, args.data, None, "empty preview cache")
    strace_figures(args, args.data, cache, "full preview cache")
    strace_figures(args, args.data, None, "empty preview cache")
    list_figures(args, args.data, cache)


if __name__ == "__main__":
    main()
