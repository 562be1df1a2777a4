"""The self-updater against feeds that stop answering: every page call of it
ends with the stall limit's text within the limit plus a few seconds, nothing is
written or started, the start-up flow still sends the start page on, and the
other page commands answer meanwhile as they do without the fault. A download
that keeps receiving, however slowly, is not cut off."""

import unittest

from harness import eval_step, wait_load
from local_feed import STALL_SECONDS, TestClient
from print_case import PDF_PRINTER, WINDOWS_GONE, document, pdf_text
from updater_case import (MIB, OFFERED_VERSION, RELEASE_PATH, RUNNING_VERSION, STALL_TEXT, FeedRun,
                          await_calls, call, manifest, run_together, start_calls)

# "Answers, not hangs": a call that waits on a stalled request is answered
# within the limit plus this much.
FEW_SECONDS = 5
# Under a silent feed other commands answer at most this much later than
# without it: well inside the stall limit, so that waiting for it would show.
OTHERS_LEEWAY_MS = 3000
BOUND_S = STALL_SECONDS + 30
CHECK = "plugin:updater|check"
DOWNLOAD = "plugin:updater|download"
NO_UPDATE = manifest(RUNNING_VERSION)

# Unheld, the start page hands over to the sign-in page once the start-up flow
# reports "ready" (the page's own fallback comes only after 20 s and does not
# go through the page's published callback, which is watched here).
MOVING_ON = [
    wait_load("index.html"),
    eval_step("const original = window.lumivaneUpdateState;"
              " return await new Promise((resolve) => {"
              "   window.lumivaneUpdateState = (state, progress) => {"
              "     original(state, progress);"
              "     if (state === 'ready') resolve({ready: Math.round(performance.now())}); };"
              "   setTimeout(() => resolve({pending: true}), 30000); });", "flow"),
    wait_load(TestClient.sign_in_url, timeout_ms=30000),
]


def without_ms(outcome):
    return {key: value for key, value in outcome.items() if key != "ms"}


class SilentFeed(unittest.TestCase):
    def test_other_page_commands_answer_meanwhile_and_every_check_ends_at_the_limit(self):
        checks = [f"check{i:02d}" for i in range(16)]
        printed = f"Printed beside {len(checks)} checks"
        others = {
            "version": ("plugin:app|version", {}, {"ok": RUNNING_VERSION}),
            # Over 64 KiB: parsed off the main thread, where the checks ran before.
            "version_70k": ("plugin:app|version", {"pad": "x" * 70_000}, {"ok": RUNNING_VERSION}),
            "printers": ("list_printers", {}, {"ok": []}),
            "print": ("print_html", {"html": document(printed), "printer": PDF_PRINTER, "a4": True},
                      {"ok": None}),
        }
        plan = [
            start_calls([(name, CHECK, {}) for name in checks], BOUND_S),
            start_calls([(name, command, args) for name, (command, args, _) in others.items()],
                        BOUND_S),
            await_calls(list(others), "others"),
            await_calls(checks, "checks"),
            WINDOWS_GONE,
        ]
        silent, answering = FeedRun(self), FeedRun(self)
        silent.go_silent()
        answering.serve({"/latest.json": {"body": NO_UPDATE}})
        for run in (silent, answering):
            # GTK's file printer writes "output.pdf" into the documents folder.
            (run.home.path / "Documents").mkdir()
            (run.home.path / "config" / "user-dirs.dirs").write_text(
                'XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
        run_together([(silent, plan, {}), (answering, plan, {})])

        for run in (silent, answering):
            run.check_finished()
            self.assertEqual(run.results["windows_after"], run.results["windows_before"])
            run.check_nothing_written_or_started()
        without, under = answering.results["others"], silent.results["others"]
        print("\nms to answer without the fault / under a silent feed:",
              {name: (without[name]["ms"], under[name]["ms"]) for name in others})
        for name, (_, _, expected) in others.items():
            with self.subTest(command=name):
                self.assertEqual(without_ms(without[name]), expected)
                self.assertEqual(without_ms(under[name]), expected)
                self.assertLessEqual(under[name]["ms"], without[name]["ms"] + OTHERS_LEEWAY_MS)

        answers = silent.results["checks"]
        print("ms to answer the checks under a silent feed:",
              sorted(answers[name]["ms"] for name in checks))
        for name in checks:
            with self.subTest(check=name):
                self.assertIn(STALL_TEXT, answers[name].get("error", ""), answers[name])
                self.assertLessEqual(answers[name]["ms"], (STALL_SECONDS + FEW_SECONDS) * 1000)
                self.assertEqual(without_ms(answering.results["checks"][name]), {"ok": None})
        for run in (silent, answering):
            self.assertIn(printed, pdf_text(run.home.path / "Documents" / "output.pdf"))


def stalled_manifest(sent):
    """The manifest's headers and `sent` bytes of its body, then nothing."""
    return lambda release: {"/latest.json": {"body": manifest(OFFERED_VERSION, release[1]),
                                             "stall_after_bytes": sent}}


def stalled_download(sent):
    """A release whose download sends its headers and `sent` bytes, then
    nothing. The start-up flow is told there is no update; the page's check is
    offered the release."""
    return lambda release: {
        "/latest.json": [{"body": NO_UPDATE}, {"body": manifest(OFFERED_VERSION, release[1])}],
        RELEASE_PATH: {"body_file": str(release[0]), "stall_after_bytes": sent}}


class Stalls(unittest.TestCase):
    def test_each_stalled_request_ends_with_the_limit_text_and_nothing_is_written(self):
        release_bytes = 2 * MIB
        # (case, the feed's routes for a release (path, signature) or None for
        # a socket that accepts and never answers, the call that meets the stall)
        cases = [
            ("manifest: accepts, never answers", None, CHECK),
            ("manifest: headers, then nothing", stalled_manifest(0), CHECK),
            ("manifest: part of the body, then nothing", stalled_manifest(40), CHECK),
            ("download: headers, then nothing", stalled_download(0), DOWNLOAD),
            ("download: part of the body, then nothing", stalled_download(release_bytes // 2),
             DOWNLOAD),
        ]
        runs = []
        for _, routes, meets in cases:
            run = FeedRun(self)
            if routes is None:
                run.go_silent()
            else:
                run.serve(routes(run.release(release_bytes)))
            steps = call("check", CHECK, BOUND_S)
            if meets == DOWNLOAD:
                steps += call("download", DOWNLOAD, BOUND_S)
            runs.append((run, steps, {}))

        # Unheld, the start page moves on once the start-up flow's silent check ends.
        moving_on = FeedRun(self)
        moving_on.go_silent()
        # A download that never stalls but takes longer than the limit.
        steady = FeedRun(self)
        path, signature = steady.release(768 * 1024)
        steady.serve({
            "/latest.json": [{"body": NO_UPDATE}, {"body": manifest(OFFERED_VERSION, signature)}],
            RELEASE_PATH: {"body_file": str(path), "piece_bytes": 256 * 1024,
                           "piece_delay": STALL_SECONDS * 0.6}})
        run_together([*runs, (moving_on, MOVING_ON, {"held": False}),
                      (steady, [*call("check", CHECK, BOUND_S),
                                *call("download", DOWNLOAD, BOUND_S)], {})])

        for (name, _, meets), (run, _, _) in zip(cases, runs):
            with self.subTest(name):
                run.check_finished()
                which = "download" if meets == DOWNLOAD else "check"
                outcome = run.results[which][which]
                print(f"\n{name}: answered after {outcome['ms']} ms: {outcome}")
                self.assertIn(STALL_TEXT, outcome.get("error", ""), outcome)
                self.assertLessEqual(outcome["ms"], (STALL_SECONDS + FEW_SECONDS) * 1000)
                if meets == DOWNLOAD:
                    self.assertEqual(run.results["check"]["check"]["ok"]["version"],
                                     OFFERED_VERSION)
                    self.assertIn(RELEASE_PATH, [r["path"] for r in run.feed.requests()])
                run.check_nothing_written_or_started()

        with self.subTest("the start page moves on"):
            moving_on.check_finished()
            flow = moving_on.results["flow"]
            print(f"start-up flow under a silent feed: {flow} (ms since the page began)")
            self.assertLessEqual(flow.get("ready", 1e9), (STALL_SECONDS + FEW_SECONDS) * 1000, flow)
            moving_on.check_nothing_written_or_started()

        with self.subTest("a slow download that keeps receiving"):
            steady.check_finished()
            outcome = steady.results["download"]["download"]
            print(f"slow download: {outcome}")
            self.assertEqual(without_ms(outcome), {"ok": None})
            self.assertGreater(outcome["ms"], STALL_SECONDS * 1000)


if __name__ == "__main__":
    unittest.main()
