"""Page calls whose texts are unusual, on the real client: a NUL inside a
printer name or a command name, a lone UTF-16 surrogate inside a document, and
a document of 64 MB handed over while the main thread keeps answering."""

import json
import unittest

from harness import eval_step
from print_case import PrintCase, pdf_text, print_call
from test_print_faults import WHILE_ANSWERING, assert_answered_throughout, settle

# A document of 64 MiB: its bulk is a comment, so that it lays out and prints
# as quickly as a small one.
LARGE_MIB = 64
LARGE_HTML = ("'<!doctype html><p>Large document begins</p><!--' + 'x'.repeat(%d * 1024 * 1024) +"
              " '--><p>Large document ends</p>'" % LARGE_MIB)
PRINT_LARGE = "const html = %s; return await %s;" % (
    LARGE_HTML, settle("'print_html', {html, printer: 'large', a4: true}"))
# The same document handed over as the argument of a command that answers at
# once (its arguments are read and ignored): the hand-over alone.
HAND_OVER = """async () => {
  const html = %s;
  return await %s;
}""" % (LARGE_HTML, settle("'list_printers', {html}"))


class PrintInput(PrintCase):
    def test_texts_with_a_nul_are_never_cut_short(self):
        server = self.cups(["bars-pdf"], default="bars-pdf")
        results = self.run_client([
            # The name up to its NUL is an installed printer; the whole name is none.
            eval_step(print_call("<p>Cut name document</p>", "bars-pdf\0-other", True), "nul_printer"),
            eval_step("return await %s;" % settle("'list_printers\\u0000', {}"), "nul_command"),
        ], server.socket)
        self.assertEqual(results["nul_printer"], {"error": "printer_unavailable"})
        self.assertEqual(results["nul_command"], {"error": "Command list_printers\0 not found"})
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertEqual(server.jobs("completed"), [])

    def test_a_lone_surrogate_is_printed_as_a_replacement_character(self):
        server = self.cups(["emoji"], default="emoji")
        # Half of an emoji in the middle of the document, another at its end.
        broken = ("'<!doctype html><p>Before the broken emoji \\ud83d after it</p>"
                  "<p>Rest of the document</p>\\ude00'")
        results = self.run_client([
            eval_step("return await %s;" % settle(
                "'print_html', {html: %s, printer: 'emoji', a4: true}" % broken), "print"),
        ], server.socket)
        self.assertEqual(results["print"], {"ok": None})
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertEqual(len(server.jobs("completed")), 1)
        text = pdf_text(server.output("emoji"))
        self.assertIn("Before the broken emoji", text)
        self.assertIn("after it", text)
        self.assertIn("Rest of the document", text)

    def test_a_large_document_is_handed_over_while_the_main_thread_answers(self):
        server = self.cups(["large"], default="large")
        results = self.run_client([
            eval_step(PRINT_LARGE, "print"),
            {"do": "watch_main_loop"},
            eval_step(WHILE_ANSWERING % HAND_OVER, "run"),
        ], server.socket, timeout=300)
        self.assertEqual(results["print"], {"ok": None})
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertEqual(len(server.jobs("completed")), 1)
        text = pdf_text(server.output("large"))
        self.assertIn("Large document begins", text)
        self.assertIn("Large document ends", text)

        run = results["run"]
        # The page's slowest answer, and the client's main loop's longest
        # absence, while the document is handed over.
        print(f"\n{LARGE_MIB} MiB handed over: slowest of {run['asked']} trivial commands"
              f" {run['worst']:.0f} ms; main loop away at most"
              f" {results['main_loop_worst_ms']:.0f} ms")
        self.assertEqual(run["result"], {"ok": [{"name": "large", "default": True}]},
                         json.dumps(run)[:2000])
        self.assertGreater(run["asked"], 3)
        self.assertLess(results["main_loop_worst_ms"], 100)
        assert_answered_throughout(self, run)


if __name__ == "__main__":
    unittest.main()
