#!/usr/bin/env python3
"""Kills Quillory with SIGKILL at random moments while agents write to its
library, again and again, and checks after each kill that data.json still
reads and holds every write the agent server answered as done.

    scripts/kill-during-agent-writes.py BUILD/src/app/quillory [--rounds N] [--seed S]
                                        [--signals KILL,TERM,INT,HUP]
                                        [--library-snippets N] [--signal-within SECONDS]
                                        [--tool create|update] [--cpu N] [--nice N] [--tally]

Each round starts the program on the library the previous round left (so a
damaged file would be set aside and the check would fail), lets a few agent
clients create snippets over the loopback server, and kills the program after
a random delay. Everything runs in a private temporary home; exit status 0
when every round passed.

With --signals, the rounds take the listed signals in turn. A signal other
than KILL asks the program to quit: it is sent once a random number of writes
were answered, while the others are still coming, and the program must end
as a quit ends (exit status 0), after its last write reached the disk. A
write that such a quit left unanswered must not be in data.json either: an
agent that sends it again would make it twice.

--library-snippets starts from a library of that many snippets of about 800
characters each (100,000 make a file of about 90 MB), so that the first save
after each start, which writes the whole file, outlasts the quit's wait for
answers. --signal-within sends the signal at a random moment up to that many
seconds after the first write was sent, rather than after some answers.

--tool update has the agents rewrite snippets of that library with
update_snippet, each write another snippet, rather than create snippets.
--cpu runs the program on that core alone (start busy loops there for a
loaded machine), --nice at that niceness. --tally goes on after a round that failed and ends with
the count of each kind of failure, the exit statuses, what the program said
on stderr, and how long the quits took after the signal.

Every wait lasts until what it waits for has happened or can no longer
happen; a round that goes on unusually long prints where each thread waits.
"""

import argparse
import faulthandler
import http.client
import json
import os
import random
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

CLIENTS = 3
# A round that has run this long says where it waits, and again as often.
REPORT_SECONDS = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def private_home(root):
    env = dict(os.environ)
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(root, name.lower())
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    env["QT_QPA_PLATFORM"] = "offscreen"
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def enable_agent_server(env, port):
    folder = os.path.join(env["XDG_CONFIG_HOME"], "Quillory")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Quillory.conf"), "w") as conf:
        conf.write("[General]\nquillory.mcp.enabled=true\nquillory.mcp.port=%d\n" % port)


def wait_until_listening(process, port):
    while process.poll() is None:
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return
        except OSError:
            time.sleep(0.02)
    raise RuntimeError("quillory ended before its agent server came up")


def write_snippet(port, content, snippet_id):
    """The write's answer, or None when the request got no answer: a new
    snippet, or `content` in the snippet `snippet_id`."""
    if snippet_id is None:
        call = {"name": "create_snippet",
                "arguments": {"content": content, "list_name": "Crash test"}}
    else:
        call = {"name": "update_snippet", "arguments": {"id": snippet_id, "content": content}}
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": call})
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port)
        connection.request("POST", "/mcp", body, {"Content-Type": "application/json",
                                                  "Accept": "application/json"})
        reply = connection.getresponse().read()
        connection.close()
    except (OSError, http.client.HTTPException):
        return None
    result = json.loads(reply)["result"]
    if result["isError"]:
        raise WriteRefused(result["content"][0]["text"])
    return result


class WriteRefused(Exception):
    """A write answered with an error: it must be in no save."""


class Answers:
    """The writes answered as done, and a wait for a number of them."""

    def __init__(self):
        self.contents = []
        # Sent but never answered, and answered with an error, this round.
        self.unanswered = []
        self.refused = []
        self.changed = threading.Condition()

    def add(self, content):
        with self.changed:
            self.contents.append(content)
            self.changed.notify_all()

    def missed(self, content):
        with self.changed:
            self.unanswered.append(content)

    def refuse(self, content, why):
        with self.changed:
            self.refused.append((content, why))

    def wait_for(self, count, stop):
        with self.changed:
            return self.changed.wait_for(lambda: len(self.contents) >= count or stop.is_set())


def writer(port, name, targets, answered, failures, stop):
    n = 0
    while not stop.is_set():
        content = "%s write %d" % (name, n)
        target = next(targets) if targets is not None else None
        n += 1
        try:
            if write_snippet(port, content, target) is None:
                answered.missed(content)
                break
        except WriteRefused as e:
            # Only a quit may refuse a write: its save could not end in time.
            answered.refuse(content, str(e))
            break
        except (RuntimeError, ValueError, KeyError) as e:
            failures.append(str(e))
            break
        answered.add(content)
    # Whoever waits for answers must not wait for this writer any longer.
    stop.set()
    with answered.changed:
        answered.changed.notify_all()


def write_large_library(data_file, snippets, rng):
    """A library of `snippets` snippets in lists of a hundred; answers
    their ids."""
    def uid():
        return "%08X-%04X-4%03X-8%03X-%012X" % (rng.getrandbits(32), rng.getrandbits(16),
                                                rng.getrandbits(12), rng.getrandbits(12),
                                                rng.getrandbits(48))
    filler = "lorem ipsum dolor sit amet " * 30
    lists = []
    ids = []
    for first in range(0, snippets, 100):
        lists.append({
            "id": uid(), "title": "List %d" % (first // 100), "createdAt": 0,
            "snippets": [{"id": uid(), "content": "Snippet %d %s" % (n, filler),
                          "customVariables": []}
                         for n in range(first, min(first + 100, snippets))],
        })
        ids.extend(s["id"] for s in lists[-1]["snippets"])
    os.makedirs(os.path.dirname(data_file), mode=0o700, exist_ok=True)
    with open(data_file, "w") as f:
        json.dump({"schemaVersion": 1, "folders": [], "loosePrompts": lists,
                   "trashedFolders": [], "trashedPrompts": [], "trashedSnippets": []}, f)
    return ids


def call_tool(port, name, arguments):
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "tools/call",
                       "params": {"name": name, "arguments": arguments}})
    connection = http.client.HTTPConnection("127.0.0.1", port)
    connection.request("POST", "/mcp", body, {"Content-Type": "application/json",
                                              "Accept": "application/json"})
    reply = connection.getresponse().read()
    connection.close()
    return reply


def library_contents(data_file):
    if not os.path.exists(data_file):
        return set()  # killed before the first save
    with open(data_file, "rb") as f:
        library = json.load(f)
    contents = set()

    def lists(folders):
        for folder in folders:
            yield from folder.get("prompts") or []
            yield from lists(folder.get("subfolders") or [])

    for prompt in list(library["loosePrompts"]) + list(lists(library["folders"])):
        for snippet in prompt.get("snippets") or []:
            contents.add(snippet["content"])
    return contents


class Targets:
    """The snippets that updates rewrite, each once, shared by the clients."""

    def __init__(self, ids):
        self.ids = ids
        self.next_index = 0
        self.lock = threading.Lock()

    def __iter__(self):
        return self

    def __next__(self):
        with self.lock:
            snippet_id = self.ids[self.next_index % len(self.ids)]
            self.next_index += 1
            return snippet_id


class Tally:
    """What went wrong in how many rounds, for --tally."""

    def __init__(self):
        self.rounds = 0
        self.failed = {}
        self.statuses = {}
        self.said = {}
        self.quit_seconds = []

    def fail(self, kind):
        self.failed[kind] = self.failed.get(kind, 0) + 1

    def report(self):
        print("%d rounds" % self.rounds)
        for kind, count in sorted(self.failed.items()):
            print("  %s: %d of %d rounds" % (kind, count, self.rounds))
        print("  exit statuses: %s" % ", ".join(
            "%s in %d" % (status, count) for status, count in sorted(self.statuses.items())))
        for line, count in sorted(self.said.items()):
            print("  said %r in %d" % (line, count))
        if self.quit_seconds:
            times = sorted(self.quit_seconds)
            print("  quit after the signal: median %.1f s, longest %.1f s"
                  % (times[len(times) // 2], times[-1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quillory")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--signals", default="KILL",
                        help="comma-separated signal names the rounds take in turn")
    parser.add_argument("--library-snippets", type=int, default=0,
                        help="start from a library of that many snippets")
    parser.add_argument("--signal-within", type=float, default=None,
                        help="send the signal up to that many seconds after the first write")
    parser.add_argument("--tool", choices=("create", "update"), default="create",
                        help="what the agents write: new snippets, or the library's (update)")
    parser.add_argument("--cpu", type=int, default=None,
                        help="run the program on this core alone")
    parser.add_argument("--nice", type=int, default=None,
                        help="run the program at this niceness")
    parser.add_argument("--tally", action="store_true",
                        help="go on after a failed round and count the failures")
    args = parser.parse_args()
    if args.tool == "update" and not args.library_snippets:
        parser.error("--tool update rewrites the snippets of --library-snippets")
    signals = [signal.Signals["SIG" + name.strip().upper()] for name in args.signals.split(",")]
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print("seed %d, %d rounds" % (seed, args.rounds), flush=True)
    command = [args.quillory]
    if args.cpu is not None:
        command = ["taskset", "--cpu-list", str(args.cpu)] + command
    if args.nice is not None:
        command = ["nice", "-n", str(args.nice)] + command
    tally = Tally() if args.tally else None

    def failed(round_number, kind, message):
        print("round %d: %s" % (round_number, message), flush=True)
        if tally is None:
            return True
        tally.fail(kind)
        return False

    with tempfile.TemporaryDirectory(prefix="quillory-kill-") as root:
        env = private_home(root)
        data_file = os.path.join(env["XDG_DATA_HOME"], "Quillory", "data.json")
        targets = None
        if args.library_snippets:
            ids = write_large_library(data_file, args.library_snippets, rng)
            if args.tool == "update":
                targets = Targets(ids)
        answered = Answers()
        failures = []
        stderr_path = os.path.join(root, "stderr")
        for round_number in range(args.rounds):
            sent = signals[round_number % len(signals)]
            port = free_port()
            enable_agent_server(env, port)
            with open(stderr_path, "wb") as stderr:
                process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                           stderr=stderr)
            stop = threading.Event()
            threads = []
            faulthandler.dump_traceback_later(REPORT_SECONDS, repeat=True)
            try:
                wait_until_listening(process, port)
                if args.library_snippets:
                    # The library has loaded once a read is answered.
                    call_tool(port, "list_folders", {})
                threads = [threading.Thread(target=writer, daemon=True,
                                            args=(port, "r%d c%d" % (round_number, c), targets,
                                                  answered, failures, stop))
                           for c in range(CLIENTS)]
                for t in threads:
                    t.start()
                if args.signal_within is not None:
                    time.sleep(rng.uniform(0.01, args.signal_within))
                elif sent == signal.SIGKILL:
                    time.sleep(rng.uniform(0.0, 0.8))
                else:
                    answered.wait_for(len(answered.contents) + rng.randint(1, 20), stop)
            finally:
                signalled = time.monotonic()
                process.send_signal(sent)
                status = process.wait()
                quit_seconds = time.monotonic() - signalled
            stop.set()
            for t in threads:
                t.join()
            faulthandler.cancel_dump_traceback_later()
            if tally is not None and sent != signal.SIGKILL:
                with open(stderr_path, errors="replace") as stderr:
                    said = [line.strip()[:80] for line in stderr if line.startswith("Quillory:")]
                print("round %d: status %d after %.1f s%s"
                      % (round_number, status, quit_seconds,
                         "".join(", said %r" % line for line in said)), flush=True)
                tally.rounds += 1
                tally.statuses[status] = tally.statuses.get(status, 0) + 1
                tally.quit_seconds.append(quit_seconds)
                for line in said:
                    tally.said[line] = tally.said.get(line, 0) + 1
            if failures:
                if failed(round_number, "a write failed", failures[0]):
                    return 1
                failures.clear()
            if sent != signal.SIGKILL and status != 0:
                if failed(round_number, "exit status not 0",
                          "after %s the program ended with status %d instead of quitting"
                          % (sent.name, status)):
                    return 1
            try:
                contents = library_contents(data_file)
            except (OSError, ValueError, KeyError, TypeError) as e:
                print("round %d: data.json does not read: %s" % (round_number, e))
                return 1
            missing = [c for c in answered.contents if c not in contents]
            if missing:
                if failed(round_number, "an answered write missing",
                          "%d answered writes are missing, first %r"
                          % (len(missing), missing[0])):
                    return 1
                answered.contents = [c for c in answered.contents if c in contents]
            saved_unanswered = [c for c in answered.unanswered if c in contents]
            if sent != signal.SIGKILL and saved_unanswered:
                if failed(round_number, "a write saved without an answer",
                          "after %s, %d writes were saved without an answer, first %r"
                          % (sent.name, len(saved_unanswered), saved_unanswered[0])):
                    return 1
            saved_refused = [(c, why) for c, why in answered.refused if c in contents]
            if saved_refused:
                if failed(round_number, "a write answered with an error is saved",
                          "%d writes answered with an error are in data.json, first %r (%s)"
                          % (len(saved_refused), saved_refused[0][0], saved_refused[0][1])):
                    return 1
            if tally is not None and answered.refused:
                tally.fail("writes answered with an error at the quit (in no save)")
            answered.unanswered.clear()
            answered.refused.clear()
        backups = os.path.join(env["XDG_DATA_HOME"], "Quillory", "Backups")
        set_aside = [n for n in os.listdir(backups)] if os.path.isdir(backups) else []
        if set_aside:
            print("files were set aside: %s" % ", ".join(set_aside))
            return 1
        if tally is not None:
            tally.report()
            return 1 if tally.failed else 0
        print("%d rounds passed, %d answered writes all in data.json"
              % (args.rounds, len(answered.contents)))
        return 0


if __name__ == "__main__":
    sys.exit(main())
