"""The client updates itself from a local release feed: the start page shows
the download with a moving bar, the verified installer starts in "passive"
mode with the client's own arguments, and the client ends with 0. A tampered
installer starts nothing, and the start page goes on to the sign-in page.

The client under test is a second build with the feed's address, the test's
release key and CA (tests/fixtures/update/local_feed.py); the feed listens on
the socket in the client's temporary folder."""

import json
import os
import select
import stat
import tempfile
import unittest
from pathlib import Path

from harness import Display, Home, eval_step, run_probe, test_client, wait_load
from local_feed import Feed, TestClient

SIGN_IN = TestClient.sign_in_url

# What the start page shows: status text, percentage and bar width.
SAMPLE = ("const el = id => document.getElementById(id);"
          "return {status: el('status').textContent, percent: el('percent').textContent,"
          " width: el('bar').style.width};")

DOWNLOADING = "Installing the latest version"
READY = "Everything is ready"


def page_ready(path):
    """Waits until the start page's script has run, then lets the feed answer."""
    return [wait_load("index.html"),
            eval_step("return typeof window.lumivaneUpdateState;", "callbacks"),
            {"do": "write_file", "path": str(path), "text": "ready"}]


def samples(count, every_ms):
    steps = []
    for i in range(count):
        steps += [eval_step(SAMPLE, f"sample{i:03d}"), {"do": "sleep", "ms": every_ms}]
    return steps


def sampled(results):
    return [results[key] for key in sorted(results) if key.startswith("sample")
            and isinstance(results[key], dict) and "status" in results[key]]


def percent(sample):
    return float(sample["percent"].rstrip("%"))


# An installer that writes its arguments, one a line, into a FIFO.
INSTALLER = """#!/bin/sh
printf '%s\\n' "$@" > '{record}'
exit 0
"""


class Update(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.client = test_client()

    def setUp(self):
        self.home = Home(None)
        self.addCleanup(self.home.cleanup)
        self.work = Path(tempfile.mkdtemp(prefix="feed-", dir=self.home.path))
        self.feed = Feed(self.client, self.work, self.home.path).__enter__()
        self.addCleanup(self.feed.__exit__, None, None, None)
        self.page_ready = self.work / "page-ready"
        self.record = self.work / "record"
        os.mkfifo(self.record, 0o600)
        # Open before the client starts: the installer's write cannot be missed.
        self.record_fd = os.open(self.record, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, self.record_fd)

    def publish(self, served_extra=b""):
        """Serves a signed installer of about 1 MB; `served_extra` is appended
        to the bytes served after signing. Returns the manifest route."""
        installer = INSTALLER.format(record=self.record).encode()
        installer += b"#" + b"x" * 1_000_000 + b"\n"
        signed = self.work / "lumivane-5.4.0.sh"
        signed.write_bytes(installer)
        signature = self.client.key.sign(signed)
        served = self.work / "served.sh"
        served.write_bytes(installer + served_extra)
        return signature, served

    def serve(self, signature, served, piece_delay):
        # The manifest waits until the page's own script has run (a call before
        # that finds no callback and is lost), sending a space a second
        # meanwhile so that the updater's stall limit does not end the check
        # when the page is slow to load; the installer comes in 32 pieces
        # of 32 KiB, paced so that the page can be watched.
        self.feed.set_routes({
            "/latest.json": {"body": json.dumps(self.feed.offer("5.4.0", "/lumivane-5.4.0.sh",
                                                                signature)),
                             "hold_until_file": str(self.page_ready),
                             "spaces_while_held": True, "content_length": None},
            "/lumivane-5.4.0.sh": {"body_file": str(served), "piece_bytes": 32768,
                                   "piece_delay": piece_delay},
        })

    def run_client(self, plan, timeout=120, probe=None):
        # The client's own arguments, which the installer receives after the mode.
        wrapper = self.work / "client.sh"
        probe = probe or self.client.probe
        wrapper.write_text(f"#!/bin/sh\nexec '{probe}' --from-test 'two words'\n")
        wrapper.chmod(0o700)
        with Display() as display:
            return run_probe(display, self.home, plan, timeout=timeout, program=wrapper)

    def installer_folders(self):
        return sorted(self.home.path.glob("lumivane-update-*"))

    def test_an_offered_release_is_shown_downloading_then_installed_in_passive_mode(self):
        signature, served = self.publish()
        self.serve(signature, served, piece_delay=0.15)
        # More samples than the download takes: the client ends in the middle.
        code, results, stderr = self.run_client([*page_ready(self.page_ready), *samples(200, 100)])
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("timed_out_step", results)
        self.assertEqual(results["callbacks"], "function")

        ready, _, _ = select.select([self.record_fd], [], [], 60)
        self.assertTrue(ready, "the installer did not run")
        arguments = os.read(self.record_fd, 4096).decode().splitlines()
        self.assertEqual(arguments, ["passive", "--from-test", "two words"])

        # The page showed the download with a bar that moved forward.
        shown = sampled(results)
        downloading = [s for s in shown if s["status"] == DOWNLOADING]
        self.assertGreaterEqual(len({s["percent"] for s in downloading}), 3, shown)
        for sample in downloading:
            self.assertTrue(1 <= percent(sample) <= 98, sample)
            self.assertEqual(sample["width"], sample["percent"])
        values = [percent(s) for s in shown]
        self.assertEqual(values, sorted(values), shown)
        self.assertNotIn(READY, [s["status"] for s in shown])

        # The verified installer, written owner-only.
        [folder] = self.installer_folders()
        installer = folder / "lumivane-installer"
        self.assertEqual(stat.S_IMODE(installer.stat().st_mode), 0o700)
        self.assertEqual(installer.read_bytes(), served.read_bytes())
        requests = self.feed.requests()
        self.assertEqual([(r["path"], r["accept"]) for r in requests],
                         [("/latest.json", "application/json"),
                          ("/lumivane-5.4.0.sh", "application/octet-stream")])

    def test_a_tampered_installer_starts_nothing_and_the_page_moves_on(self):
        self.tampered_installer_is_refused()

    def test_without_the_web_process_module_the_page_still_shows_the_update(self):
        # The progress scripts then run through WebKit's own evaluation call.
        alone = self.work / "alone"
        alone.mkdir()
        probe = alone / self.client.probe.name
        probe.write_bytes(self.client.probe.read_bytes())
        probe.chmod(0o700)
        stderr = self.tampered_installer_is_refused(probe)
        self.assertIn("lumivane-web-process is missing", stderr)

    def tampered_installer_is_refused(self, probe=None):
        signature, served = self.publish(served_extra=b"echo tampered\n")
        self.serve(signature, served, piece_delay=0.05)
        code, results, stderr = self.run_client([
            *page_ready(self.page_ready), *samples(30, 100),
            wait_load(SIGN_IN, timeout_ms=30000),
            {"do": "exit"},
        ], probe=probe)
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("timed_out_step", results)

        shown = sampled(results)
        statuses = [s["status"] for s in shown]
        self.assertIn(DOWNLOADING, statuses)
        self.assertIn({"status": READY, "percent": "100%", "width": "100%"}, shown)
        # Nothing was written out or started.
        self.assertEqual(self.installer_folders(), [])
        ready, _, _ = select.select([self.record_fd], [], [], 0)
        self.assertFalse(ready and os.read(self.record_fd, 4096), "an installer ran")
        return stderr


if __name__ == "__main__":
    unittest.main()
