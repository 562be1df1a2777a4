"""The self-updater's downloads and the client's memory: a release announced
larger than the size limit and one whose body never ends are refused with a
clear error, nothing is written or started, and the client's peak resident
memory stays within the limit (plus MARGIN); a check, a page download and the
start-up flow's download at once keep at most one download in memory."""

import unittest

from updater_case import (MIB, OFFERED_VERSION, RELEASE_PATH, RUNNING_VERSION, STALL_SECONDS,
                          FeedRun, await_calls, call, manifest, read_status, run_together,
                          start_calls, status_bytes)

LIMIT = 256 * MIB
# What the client may take over its resident memory before the download
# besides the download's own bytes: the TLS session, curl's buffers, threads.
MARGIN = 64 * MIB
BOUND_S = STALL_SECONDS + 30
CHECK = "plugin:updater|check"
DOWNLOAD = "plugin:updater|download"
SIZE_TEXT = "larger than 256 MiB"


def held_offer(run, signature, release_route):
    """Routes whose manifest offers the release once the page lets it; the
    start-up flow's check is kept alive meanwhile with spaces before the text."""
    return {"/latest.json": {"body": manifest(OFFERED_VERSION, signature),
                             "hold_until_file": str(run.page_ready), "spaces_while_held": True,
                             "content_length": None},
            RELEASE_PATH: release_route}


def growth(run):
    """The client's peak resident memory over what it held before the download."""
    before = status_bytes(run.results["before"], "VmRSS")
    peak = max(run.peak_bytes, status_bytes(run.results.get("after", ["VmHWM: 0 kB"]), "VmHWM"))
    return peak - before


class DownloadMemory(unittest.TestCase):
    def test_oversized_and_endless_downloads_are_refused_within_the_limit(self):
        # (case, the release's route, how much the client may grow)
        cases = [
            ("2 GiB announced, the body drips", {"body_size": 2048 * MIB, "piece_bytes": 1,
                                                 "piece_delay": 0.5}, MARGIN),
            ("no length, an endless body", {"body_size": 300 * MIB, "content_length": None,
                                            "piece_bytes": MIB}, LIMIT + MARGIN),
        ]
        # The start-up flow is told there is no update; the page's check is
        # offered the release.
        plan = [read_status("before"), *call("check", CHECK, BOUND_S),
                *call("download", DOWNLOAD, BOUND_S), read_status("after")]
        runs = []
        for _, route, _ in cases:
            run = FeedRun(self)
            _, signature = run.release(MIB)
            run.serve({"/latest.json": [{"body": manifest(RUNNING_VERSION)},
                                        {"body": manifest(OFFERED_VERSION, signature)}],
                       RELEASE_PATH: route})
            runs.append((run, plan, {}))

        # One signed release of 100 MiB, paced so that downloads overlap: alone
        # through the start-up flow, and at once with a page's check and download.
        release_bytes = 100 * MIB
        paced = {"piece_bytes": MIB, "piece_delay": 0.04}
        alone, together = FeedRun(self), FeedRun(self)
        for run in (alone, together):
            path, signature = run.release(release_bytes)
            run.serve(held_offer(run, signature, {"body_file": str(path), **paced}))
        # The installer the flow starts ends the client.
        wait_for_install = {"do": "sleep", "ms": BOUND_S * 1000}
        run_together([
            *runs,
            (alone, [read_status("before"), alone.let_feed_answer(), wait_for_install], {}),
            (together, [read_status("before"), together.let_feed_answer(),
                        *call("check", CHECK, BOUND_S),
                        start_calls([("download", DOWNLOAD, {}), ("again", CHECK, {})], BOUND_S),
                        await_calls(["download", "again"], "answers"), wait_for_install], {}),
        ])

        for (name, _, allowed), (run, _, _) in zip(cases, runs):
            with self.subTest(name):
                run.check_finished()
                outcome = run.results["download"]["download"]
                print(f"\n{name}: {outcome}; the client grew by {growth(run) / MIB:.0f} MiB"
                      f" over {status_bytes(run.results['before'], 'VmRSS') / MIB:.0f} MiB")
                self.assertIn(SIZE_TEXT, outcome.get("error", ""), outcome)
                self.assertLessEqual(growth(run), allowed)
                run.check_nothing_written_or_started()

        with self.subTest("a check, a page download and the start-up flow's download at once"):
            print(f"one download alone: the client grew by {growth(alone) / MIB:.0f} MiB;"
                  f" three at once: by {growth(together) / MIB:.0f} MiB")
            for run in (alone, together):
                self.assertEqual(run.code, 0, f"{run.results}\n{run.stderr[-3000:]}")
                self.assertEqual(run.installer_arguments(wait_s=30), ["passive"])
                [folder] = run.installer_folders()
                self.assertEqual((folder / "lumivane-installer").read_bytes(),
                                 (run.work / "release.sh").read_bytes())
            self.assertEqual(together.results["check"]["check"]["ok"]["version"],
                             OFFERED_VERSION)
            # The installer may have ended the client before the other calls
            # were answered; what was answered is right.
            answers = together.results.get("answers", {})
            if "download" in answers:
                self.assertEqual(answers["download"].get("ok", "error"), None, answers)
            if "again" in answers:
                self.assertEqual(answers["again"]["ok"]["version"], OFFERED_VERSION, answers)
            # No more than the one download: well below a second copy.
            self.assertLessEqual(growth(together), growth(alone) + release_bytes // 2)


if __name__ == "__main__":
    unittest.main()
