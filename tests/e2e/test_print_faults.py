"""Printing on the real client when things go wrong: documents that load
again while they print, a print service that never answers, a document that
never finishes loading, and bursts of calls."""

import unittest

from harness import PROGRAM_VERSION, eval_step, tree_pss_bytes
from print_case import PrintCase, print_call

# Shorter print limits for these tests: document load, print completion and
# one request to the print service, in milliseconds.
LOAD_LIMIT_MS, PRINT_LIMIT_MS, REQUEST_LIMIT_MS = 4000, 8000, 2000
SHORT_LIMITS = {"LUMIVANE_PROBE_PRINT_LIMITS": f"{LOAD_LIMIT_MS},{PRINT_LIMIT_MS},{REQUEST_LIMIT_MS}"}

# Runs `work` (an async function of the page) and, until it is done, the
# client's trivial command every 20 ms; gives work's result and the answer
# times of the trivial command in milliseconds: the slowest and the 95th
# percentile.
WHILE_ANSWERING = """
const work = %s;
let done = false;
const times = [];
const result = work().finally(() => { done = true; });
while (!done) {
  const start = performance.now();
  await window.lumivaneInvoke('plugin:app|version', {});
  times.push(performance.now() - start);
  await new Promise(r => setTimeout(r, 20));
}
times.sort((a, b) => a - b);
const p95 = times.length ? times[Math.min(times.length - 1, Math.floor(times.length * 0.95))] : 0;
return {result: await result, worst: times.length ? times[times.length - 1] : 0, p95,
        asked: times.length};
"""

# The main thread answers within 100 ms throughout. A stall of the kind these
# tests guard against lasts a whole request or load limit (2 s at least);
# creating a print window and its web view is WebKit's own main-thread work of
# some 30 to 60 ms here, which can meet one answer now and then, and on a busy
# machine (the other end-to-end suites run beside this one) one answer has
# taken 665 ms: the slowest answer is held to three quarters of the shortest
# limit, which still catches a stall of a whole limit.
ANSWER_MS = 100
SLOWEST_ANSWER_MS = min(LOAD_LIMIT_MS, REQUEST_LIMIT_MS) * 3 // 4


def assert_answered_throughout(case, run):
    case.assertLess(run["p95"], ANSWER_MS, run)
    case.assertLess(run["worst"], SLOWEST_ANSWER_MS, run)


def settle(call):
    return ("window.lumivaneInvoke(%s).then(ok => ({ok}),"
            " e => ({error: e instanceof Error ? e.message : String(e)}))" % call)

# The client's own trivial command: it answers as long as the client lives and
# its main thread takes work.
VERSION = ("try { return {ok: await window.lumivaneInvoke('plugin:app|version', {})}; }"
           " catch (e) { return {error: e instanceof Error ? e.message : String(e)}; }")

# Reloads itself once, right after its first load: the second load finishes
# within milliseconds, so its print job follows the first one's closely.
RELOAD_ONCE = ("<!doctype html><p>Reloaded document</p><script>"
               "if (window.name !== 'reloaded') { window.name = 'reloaded'; location.reload(); }"
               "</script>")
# Loads itself again and again, as fast as the web view can.
REFRESH_0 = ("<!doctype html><html><head><meta http-equiv=\"refresh\" content=\"0\"></head>"
             "<body><p>Refreshed document</p></body></html>")


class PrintFaults(PrintCase):
    def test_a_document_that_loads_again_is_answered_and_the_client_lives_on(self):
        server = self.cups(["again"], default="again")
        rounds = 4
        plan = []
        for i in range(rounds):
            plan += [eval_step(print_call(RELOAD_ONCE, "again", False), f"reload_{i}"),
                     eval_step(print_call(REFRESH_0, "", True), f"refresh_{i}"),
                     eval_step(VERSION, f"version_{i}")]
        results = self.run_client(plan, server.socket, timeout=300)
        for i in range(rounds):
            with self.subTest(round=i):
                self.assertEqual(results[f"reload_{i}"], {"ok": None})
                # A page that keeps replacing itself may be gone from under
                # its print: answered either way.
                self.assertIn(results[f"refresh_{i}"],
                              ({"ok": None}, {"error": "printer_unavailable"}))
                self.assertEqual(results[f"version_{i}"], {"ok": PROGRAM_VERSION})
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertGreaterEqual(len(server.jobs("completed")), rounds)

    def test_a_print_service_that_never_answers_ends_calls_with_a_text_and_blocks_nothing(self):
        service = self.silent_print_service()
        work = """async () => {
          const lists = [];
          for (let i = 0; i < 12; i++) lists.push(%s);
          const on_default = %s;
          const named = %s;
          // The runtime still serves other commands while the queries wait.
          const start = performance.now();
          const bad = await %s;
          const bad_ms = performance.now() - start;
          return {lists: await Promise.all(lists), on_default: await on_default,
                  named: await named, bad, bad_ms};
        }""" % (settle("'list_printers', {}"),
                settle("'print_html', {html: '<p>Default</p>', printer: '', a4: true}"),
                settle("'print_html', {html: '<p>Named</p>', printer: 'office', a4: true}"),
                settle("'print_html', {html: '<p>No printer key</p>', a4: true}"))
        results = self.run_client([eval_step(WHILE_ANSWERING % work, "run")], service,
                                  env=SHORT_LIMITS)
        run = results["run"]
        outcome = run["result"]
        timeout_text = "the print service did not answer within 2 s"
        self.assertEqual(outcome["lists"], [{"error": timeout_text}] * 12)
        # No default printer could be named: nothing to print on.
        self.assertEqual(outcome["on_default"], {"error": "printer_unavailable"})
        # Nor is a named printer tried on a service that does not answer.
        self.assertEqual(outcome["named"], {"error": "printer_unavailable"})
        self.assertEqual(outcome["bad"], {"error": "invalid args `printer` for command"
                                                   " `print_html`: command print_html missing"
                                                   " required key printer"})
        self.assertLess(outcome["bad_ms"], 1000)
        # The main thread answered throughout.
        print(f"\nsilent print service: slowest of {run['asked']} trivial commands"
              f" {run['worst']:.0f} ms")
        self.assertGreater(run["asked"], 10)
        assert_answered_throughout(self, run)

    def test_a_document_that_never_finishes_loading_ends_the_call_with_a_text(self):
        server = self.cups(["slow"], default="slow")
        web = self.silent()
        never = (f"<!doctype html><p>Waiting for an image</p>"
                 f"<img src=\"http://127.0.0.1:{web.port}/never.png\">")
        results = self.run_client([
            eval_step(WHILE_ANSWERING % ("async () => %s" % settle(
                "'print_html', %s" % ('{html: %s, printer: "slow", a4: true}' % repr(never)))),
                "run"),
        ], server.socket, env=SHORT_LIMITS)
        run = results["run"]
        print(f"\ndocument that never loads: slowest of {run['asked']} trivial commands"
              f" {run['worst']:.0f} ms")
        self.assertEqual(run["result"], {"error": "print timed out: the document did not finish"
                                                  " loading within 4 s"})
        assert_answered_throughout(self, run)
        # Nothing was printed; the window and the spool file are gone
        # (run_client checks both).
        self.assertTrue(server.wait_until_idle())
        self.assertEqual(server.jobs("completed"), [])

    def test_a_burst_of_a_hundred_calls_keeps_to_the_bound_of_print_windows(self):
        server = self.cups(["burst"], default="burst")
        peak = {"pss": 0}

        def sample(pid):
            peak["pss"] = max(peak["pss"], tree_pss_bytes(pid))

        burst = """
        const calls = [];
        for (let i = 0; i < 100; i++) {
          const html = '<!doctype html><p>Burst document ' + i + '</p>';
          calls.push(window.lumivaneInvoke('print_html', {html, printer: 'burst', a4: true})
            .then(ok => ({ok}), e => ({error: e instanceof Error ? e.message : String(e)})));
        }
        return await Promise.all(calls);
        """
        results = self.run_client([{"do": "watch_windows"}, eval_step(burst, "answers")],
                                  server.socket, timeout=600, sample=sample)
        self.assertEqual(results["answers"], [{"ok": None}] * 100)
        # The main window and at most four print windows at once.
        self.assertLessEqual(results["max_windows"] - results["windows_before"], 4)
        self.assertGreaterEqual(results["max_windows"] - results["windows_before"], 1)
        print(f"\nburst of 100: peak print windows"
              f" {results['max_windows'] - results['windows_before']},"
              f" peak process-tree PSS {peak['pss'] / 2**20:.0f} MiB")
        self.assertLess(peak["pss"], 1.5 * 2**30)
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertEqual(len(server.jobs("completed")), 100)


if __name__ == "__main__":
    unittest.main()
