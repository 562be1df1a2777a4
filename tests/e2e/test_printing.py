"""Printing from the start page in the real client: silent prints to GTK's
virtual PDF printer and to the queues of a private CUPS server, the printer
list, and many prints at once."""

import unittest

from harness import eval_step
from print_case import (LIST_PRINTERS, PDF_PRINTER, PrintCase, document, pdf_text, pdf_words,
                        print_call)


class Printing(PrintCase):
    def test_pdf_printer_prints_at_the_page_edge_or_inside_the_default_margins(self):
        positions = {}
        for a4 in (False, True):
            with self.subTest(a4=a4):
                home = self.home()
                # GTK's file printer writes "output.pdf" into the documents folder.
                documents = home.path / "Documents"
                documents.mkdir()
                (home.path / "config" / "user-dirs.dirs").write_text(
                    'XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
                text = f"Receipt A4-{str(a4).upper()} total 12.50"
                results = self.run_client([
                    eval_step(print_call(document(text, body_margin=False), PDF_PRINTER, a4), "print"),
                ], self.no_server(), home=home)
                self.assertEqual(results["print"], {"ok": None})
                pdf = documents / "output.pdf"
                self.assertTrue(pdf.exists(), list(documents.iterdir()))
                words = pdf_words(pdf)
                self.assertEqual(" ".join(w for w, _ in words), text)
                positions[a4] = (min(b["xMin"] for _, b in words), min(b["yMin"] for _, b in words))
                # Printing adds nothing to the user's recent files.
                recent = home.path / "data" / "recently-used.xbel"
                if recent.exists():
                    self.assertNotIn("<bookmark", recent.read_text())
        # Margins 0: the text starts at the page's edge; default margins: GTK's
        # 6.35 mm (18 pt) in from the edge.
        edge_x, edge_y = positions[False]
        inset_x, inset_y = positions[True]
        self.assertLess(edge_x, 3)
        self.assertLess(edge_y, 3)
        self.assertGreaterEqual(inset_x, 17.5)
        self.assertGreaterEqual(inset_y, 17.5)
        self.assertAlmostEqual(inset_x - edge_x, 18, delta=2)
        self.assertAlmostEqual(inset_y - edge_y, 18, delta=2)

    def test_cups_queue_default_printer_and_unknown_printer(self):
        server = self.cups(["alpha-office", "beta-labels"], default="beta-labels")
        results = self.run_client([
            eval_step(print_call(document("Office queue document"), "alpha-office", True), "named"),
            eval_step(print_call(document("Default printer document"), "", False), "default"),
            eval_step(print_call(document("Nowhere document"), "no-such-printer", True), "unknown"),
            eval_step(LIST_PRINTERS, "printers"),
        ], server.socket)
        self.assertEqual(results["named"], {"ok": None})
        self.assertEqual(results["default"], {"ok": None})
        self.assertEqual(results["unknown"], {"error": "printer_unavailable"})
        self.assertEqual(results["printers"], {"ok": [
            {"name": "alpha-office", "default": False},
            {"name": "beta-labels", "default": True},
        ]})

        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        completed = server.jobs("completed")
        self.assertEqual(len(completed), 2, completed)
        self.assertEqual(sorted(j.rsplit("-", 1)[0] for j in completed),
                         ["alpha-office", "beta-labels"])
        # The queues' device files hold the documents (the generic PDF model
        # writes PDF in a PJL wrapper, which pdftotext reads).
        self.assertIn("Office queue document", pdf_text(server.output("alpha-office")))
        self.assertIn("Default printer document", pdf_text(server.output("beta-labels")))
        # Nothing went anywhere for the unknown printer.
        for job in server.documents():
            self.assertNotIn("Nowhere", pdf_text(job))

    def test_without_a_print_server_there_are_no_printers_and_no_default(self):
        results = self.run_client([
            eval_step(LIST_PRINTERS, "printers"),
            eval_step(print_call(document("Lost"), "", True), "default"),
        ], self.no_server())
        self.assertEqual(results["printers"], {"ok": []})
        self.assertEqual(results["default"], {"error": "printer_unavailable"})

    def test_a_document_that_loads_again_is_answered_once(self):
        # Each finished load starts one more print job; the first outcome
        # answers the call and closes the window under the later ones.
        server = self.cups(["again"], default="again")
        reloading = ("<p>Reloading document</p>"
                     "<script>setTimeout(() => location.reload(), 200);</script>")
        results = self.run_client([
            eval_step(print_call(reloading, "again", False), "print"),
            # A second call waits out its own settle, which began after every
            # later load's: when it is answered, those jobs have had their turn.
            eval_step(print_call(document("After the reloads"), "again", False), "after"),
        ], server.socket)
        self.assertEqual(results["print"], {"ok": None})
        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertGreaterEqual(len(server.jobs("completed")), 1)
        self.assertIn("Reloading document", pdf_text(server.documents()[0]))

    def test_fifty_concurrent_calls_each_print_their_own_document(self):
        server = self.cups(["bulk"], default="bulk")
        # All fifty calls start at once: many share a millisecond, and each
        # still gets a window label of its own.
        many = """
        const calls = [];
        for (let i = 0; i < 50; i++) {
          const html = '<!doctype html><p>Document number ' + i + ' of fifty</p>';
          calls.push(window.lumivaneInvoke('print_html', {html, printer: 'bulk', a4: i % 2 === 0})
            .then(ok => ({ok}), e => ({error: e instanceof Error ? e.message : String(e)})));
        }
        return await Promise.all(calls);
        """
        results = self.run_client([eval_step(many, "answers")], server.socket, timeout=300)
        self.assertEqual(results["answers"], [{"ok": None}] * 50)

        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertEqual(len(server.jobs("completed")), 50)
        # Every job holds exactly one document, and each call's own.
        found = []
        for job in server.documents():
            text = " ".join(pdf_text(job).split())
            numbers = [int(word) for word in text.split() if word.isdigit()]
            self.assertEqual(len(numbers), 1, text)
            self.assertEqual(text, f"Document number {numbers[0]} of fifty")
            found.append(numbers[0])
        self.assertEqual(sorted(found), list(range(50)))


if __name__ == "__main__":
    unittest.main()
