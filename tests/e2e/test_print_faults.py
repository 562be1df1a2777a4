"""Printing on the real client when things go wrong: documents that load
again while they print."""

import json
import unittest

from harness import eval_step
from print_case import PrintCase, print_call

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
                self.assertEqual(results[f"refresh_{i}"], {"ok": None})
                self.assertEqual(results[f"version_{i}"], {"ok": "5.3.7"})
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertGreaterEqual(len(server.jobs("completed")), 2 * rounds)


if __name__ == "__main__":
    unittest.main()
