"""Pieces for tests of the self-updater under feeds that misbehave: a client run
in its own HOME against a feed of the test's choosing (the local HTTPS feed, or
a socket that accepts and never answers), page calls from the start page that
record when they were answered, the client's memory, and what it wrote or
started. Several runs go at once, each with its own display."""

import json
import os
import select
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from harness import PROGRAM_VERSION, Display, Home, eval_step, run_probe, test_client
from local_feed import SOCKET_NAME, STALL_SECONDS, Feed, TestClient
from print_case import OPEN_START_PAGE, SilentServer

MIB = 1024 * 1024
# What a request that stalls ends with.
STALL_TEXT = f"no data received for {STALL_SECONDS} s"
RUNNING_VERSION = PROGRAM_VERSION
OFFERED_VERSION = "5.4.0"
RELEASE_PATH = "/lumivane-5.4.0.sh"
# Clients run at once: more would only queue for the machine's processors
# and slow every page down.
TOGETHER = 4

# An installer that writes its arguments, one a line, into a FIFO.
INSTALLER = """#!/bin/sh
printf '%s\\n' "$@" > '{record}'
exit 0
"""

# Page helpers, set up once on the held start page: lvCall starts a command
# and keeps a promise of its outcome ({ok} or {error}, or {pending} when no
# answer came within its bound) with the milliseconds it took.
SETUP = """
window.lvCalls = {};
window.lvCall = (name, command, args, boundMs) => {
  const started = performance.now();
  const answer = window.lumivaneInvoke(command, args).then(
      (value) => ({ok: value === undefined ? null : value}),
      (error) => ({error: error instanceof Error ? error.message : String(error)}));
  const bound = new Promise((resolve) => setTimeout(() => resolve({pending: true}), boundMs));
  window.lvCalls[name] = Promise.race([answer, bound]).then((outcome) =>
      Object.assign(outcome, {ms: Math.round(performance.now() - started)}));
  return window.lvCalls[name];
};
return true;
"""


def start_calls(calls, bound_s):
    """A step that starts page calls, (name, command, args) each, without
    waiting for their answers."""
    starts = "".join(f"window.lvCall({json.dumps(name)}, {json.dumps(command)},"
                     f" {json.dumps(args or {})}, {bound_s * 1000});"
                     for name, command, args in calls)
    return eval_step(starts + " return true;", "started")


def await_calls(names, save):
    """A step that waits for the outcomes of calls started earlier."""
    return eval_step(
        f"const names = {json.dumps(names)};"
        " const outcomes = await Promise.all(names.map((name) => window.lvCalls[name]));"
        " return Object.fromEntries(names.map((name, i) => [name, outcomes[i]]));", save)


def call(name, command, bound_s, args=None):
    """Steps that make one page call and wait for its outcome, saved as `name`."""
    return [start_calls([(name, command, args)], bound_s), await_calls([name], name)]


def read_status(save):
    """A step that saves the client's own /proc status lines."""
    return {"do": "wait_file", "path": "/proc/self/status", "contains": "VmHWM", "save": save}


def status_bytes(lines, field):
    """A "VmRSS"-like field of saved status lines, in bytes."""
    for line in lines:
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024
    raise KeyError(field)


def manifest(version, signature="unused"):
    """The manifest text that offers `version` for this platform at RELEASE_PATH."""
    return json.dumps({"version": version, "notes": "Test release",
                       "pub_date": "2025-01-31T12:00:00Z",
                       "platforms": {"linux-x86_64": {"url": TestClient.url(RELEASE_PATH),
                                                      "signature": signature}}})


class FeedRun:
    """One client run in a HOME of its own, whose update requests go to the
    feed this run sets up. Cleanups are registered on `test`."""

    def __init__(self, test):
        self.client = test_client()
        self.home = Home(None)
        test.addCleanup(self.home.cleanup)
        self.test = test
        self.work = Path(tempfile.mkdtemp(prefix="feed-", dir=self.home.path))
        self.page_ready = self.work / "page-ready"
        self.record = self.work / "record"
        os.mkfifo(self.record, 0o600)
        # Open before the client starts: an installer's write cannot be missed.
        self.record_fd = os.open(self.record, os.O_RDONLY | os.O_NONBLOCK)
        test.addCleanup(os.close, self.record_fd)
        self.feed = None
        self.code = self.results = self.stderr = None
        self.peak_bytes = 0

    def serve(self, routes):
        """Serves `routes` (https_server.py's) on the client's feed socket."""
        if self.feed is None:
            self.feed = Feed(self.client, self.work, self.home.path).__enter__()
            self.test.addCleanup(self.feed.__exit__, None, None, None)
        self.feed.set_routes(routes)
        return self.feed

    def go_silent(self):
        """A feed socket that accepts every connection and never answers."""
        server = SilentServer(str(self.home.path / SOCKET_NAME))
        self.test.addCleanup(server.close)

    def release(self, size):
        """A signed installer of `size` bytes; returns (path, signature)."""
        installer = INSTALLER.format(record=self.record).encode() + b"#"
        path = self.work / "release.sh"
        with open(path, "wb") as out:
            out.write(installer)
            block = b"x" * MIB
            left = size - len(installer) - 1
            while left > 0:
                out.write(block[:left])
                left -= len(block)
            out.write(b"\n")
        return path, self.client.key.sign(path)

    def run(self, plan, timeout=180, env=None, held=True):
        """Runs the client on its start page, held there with the page helpers
        set up (unless not `held`), then `plan`, then exits. Keeps the exit
        code, results, stderr and the client's peak resident memory."""
        def sample(pid):
            try:
                status = Path(f"/proc/{pid}/status").read_text().splitlines()
                self.peak_bytes = max(self.peak_bytes, status_bytes(status, "VmHWM"))
            except (OSError, KeyError):
                pass

        env = {"CUPS_SERVER": str(self.work / "no-cups.sock"), "LC_ALL": "C.UTF-8",
               "LANGUAGE": "", **(env or {})}
        with Display() as display:
            self.code, self.results, self.stderr = run_probe(
                display, self.home, [*(OPEN_START_PAGE + [eval_step(SETUP, "setup")]
                                       if held else []), *plan, {"do": "exit"}],
                timeout=timeout, extra_env=env, sample=sample)
        return self

    def let_feed_answer(self):
        """A step that lets routes held on page_ready answer."""
        return {"do": "write_file", "path": str(self.page_ready), "text": "ready"}

    def check_finished(self):
        """Asserts that the run went through its whole plan."""
        self.test.assertEqual(self.code, 0, f"{self.results}\n{self.stderr[-3000:]}")
        self.test.assertNotIn("timed_out_step", self.results)

    def installer_folders(self):
        return sorted(self.home.path.glob("lumivane-update-*"))

    def installer_arguments(self, wait_s=0):
        """What an installer that ran wrote, or None."""
        ready, _, _ = select.select([self.record_fd], [], [], wait_s)
        text = os.read(self.record_fd, 4096).decode() if ready else ""
        return text.splitlines() if text else None

    def check_nothing_written_or_started(self):
        self.test.assertEqual(self.installer_folders(), [])
        self.test.assertIsNone(self.installer_arguments(), "an installer ran")


def run_together(runs):
    """Runs each (FeedRun, plan, keyword arguments of FeedRun.run), up to
    TOGETHER at once."""
    with ThreadPoolExecutor(TOGETHER) as pool:
        for future in [pool.submit(run.run, plan, **kwargs) for run, plan, kwargs in runs]:
            future.result()
