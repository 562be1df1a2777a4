"""Runs the real client (with its test probe) under a private Xvfb display,
with HOME and the XDG folders in a temporary folder.

The probe that runs is the client built for tests (local_feed.TestClient):
its update check goes to a socket in its own temporary folder, where a test
serves a feed or nothing, and its web domain is a reserved name that never
resolves, so that no test meets a host of the product, whatever the network."""

import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

BUILD = Path(os.environ.get("LUMIVANE_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
SOURCE = Path(os.environ.get("LUMIVANE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
CLIENT = BUILD / "lumivane"
OUTPUT = BUILD / "test-output"


def _program_version():
    """The version the build generated from cmake/Version.cmake: ctest passes
    it; a test run by hand reads it from the build's generated header."""
    if os.environ.get("LUMIVANE_VERSION"):
        return os.environ["LUMIVANE_VERSION"]
    header = (BUILD / "generated" / "version.hpp").read_text()
    return re.search(r'LUMIVANE_VERSION_LITERAL "([^"]+)"', header).group(1)


PROGRAM_VERSION = _program_version()

sys.path.insert(0, str(SOURCE / "tests" / "fixtures" / "update"))
from local_feed import TestClient  # noqa: E402


@functools.cache
def test_client():
    """The client built for tests, built (or found up to date) once per run."""
    return TestClient(SOURCE, BUILD).prepare()

LANGUAGE_HIVE = """Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumivane\\Desktop]\r\n"Language"="{value}"\r\n"""


class Display:
    """A private Xvfb server."""

    def __init__(self):
        self.number = None
        self.process = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            self.number = reader.readline().strip()
        return self

    @property
    def name(self):
        return f":{self.number}"

    def screenshot(self, path):
        Path(path).parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-display", self.name, "-window", "root", str(path)], check=True)

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


class Home:
    """A temporary HOME with its own XDG folders and registry hive file."""

    def __init__(self, language=None):
        self.path = Path(tempfile.mkdtemp(prefix="lumivane-e2e-"))
        for sub in ("config", "cache", "data", "runtime"):
            (self.path / sub).mkdir(mode=0o700)
        if language is not None:
            self.write_hive(LANGUAGE_HIVE.format(value=language))

    def write_hive(self, text):
        hive = self.path / "config" / "lumivane" / "user.reg"
        hive.parent.mkdir(parents=True, exist_ok=True)
        hive.write_text(text, encoding="utf-8", newline="")

    def env(self, display):
        env = dict(os.environ)
        env.update({
            "HOME": str(self.path),
            "XDG_CONFIG_HOME": str(self.path / "config"),
            "XDG_CACHE_HOME": str(self.path / "cache"),
            "XDG_DATA_HOME": str(self.path / "data"),
            "XDG_RUNTIME_DIR": str(self.path / "runtime"),
            "DISPLAY": display.name,
            "TMPDIR": str(self.path),
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
        })
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


def process_tree(pid):
    """The process `pid` and all its descendants."""
    children = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def tree_pss_bytes(pid):
    """The proportional set size of the process tree of `pid`, in bytes."""
    total = 0
    for member in process_tree(pid):
        try:
            for line in Path(f"/proc/{member}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


def run_probe(display, home, plan, timeout=90, extra_env=None, program=None, sample=None):
    """Runs the client with `plan`; returns (exit code, results, stderr).
    `sample`, if given, is called with the client's pid every 100 ms while it
    runs."""
    work = Path(tempfile.mkdtemp(prefix="lumivane-plan-", dir=home.path))
    plan_path = work / "plan.json"
    out_path = work / "out.json"
    plan_path.write_text(json.dumps(plan))
    env = home.env(display)
    env["LUMIVANE_PROBE_PLAN"] = str(plan_path)
    env["LUMIVANE_PROBE_OUT"] = str(out_path)
    if extra_env:
        env.update(extra_env)
    process = subprocess.Popen([str(program or test_client().probe)], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if sample:
        def sampling():
            while process.poll() is None:
                sample(process.pid)
                time.sleep(0.1)
        threading.Thread(target=sampling, daemon=True).start()
    try:
        _, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        _, stderr = process.communicate()
    results = json.loads(out_path.read_text()) if out_path.exists() else {}
    return process.returncode, results, stderr


def eval_step(js, save, world=None):
    step = {"do": "eval", "js": js, "save": save}
    if world:
        step["world"] = world
    return step


def wait_load(url, timeout_ms=30000, window="Lumivane"):
    return {"do": "wait_load", "url": url, "timeout_ms": timeout_ms, "window": window}


# Keeps the start page where it is for a test that works on it: its pending
# timers (the hand-off to the sign-in page among them) are cancelled and later
# update reports go nowhere. With no feed on its socket the update flow reports
# "ready" at once, and the page would move on within a second.
HOLD_PAGE = """
window.lumivaneUpdateState = () => {};
window.lumivaneUpdateProgress = () => {};
const last = setTimeout(() => {}, 0);
for (let id = 0; id <= last; id++) clearTimeout(id);
return last;
"""


def on_start_page():
    """Steps that wait for the start page and hold it there."""
    return [wait_load("index.html"), eval_step(HOLD_PAGE, "held")]
