"""Printing from the start page in the real client: silent prints to GTK's
virtual PDF printer and to the queues of a private CUPS server, the printer
list, and many prints at once."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unicodedata
import unittest
from pathlib import Path

from harness import SOURCE, Display, Home, eval_step, on_start_page, run_probe, wait_load

START_CUPSD = SOURCE / "tests" / "fixtures" / "cups" / "start-cupsd"
STOP_CUPSD = SOURCE / "tests" / "fixtures" / "cups" / "stop-cupsd"

# GTK's virtual PDF printer, under its untranslated name (the client runs in
# the C locale here).
PDF_PRINTER = "Print to File"

# The start page hands the window over to the hosted (remote) sign-in page once
# the update check reports "ready", or after 20 s; a remote page may not print.
# Stop both ways: the page's own timers go, and the update callback does
# nothing. Done on the first page and again on a fresh load of the start page,
# so no hand-off that was already under way can follow.
STAY_ON_START_PAGE = ("window.lumivaneUpdateState = () => {};"
                      "const last = setTimeout(() => {}, 0);"
                      "for (let id = 0; id <= last; id++) clearTimeout(id);"
                      "return location.href;")
START_PAGE = "lumivane://localhost/index.html?lang=en&printing"
OPEN_START_PAGE = [
    *on_start_page(),
    eval_step(STAY_ON_START_PAGE, "first_page"),
    {"do": "load", "url": START_PAGE},
    wait_load("printing", timeout_ms=30000),
    eval_step(STAY_ON_START_PAGE, "start_page"),
    {"do": "count_windows", "save": "windows_before"},
]
# Every print window gone again.
WINDOWS_GONE = {"do": "wait_windows", "count_of": "windows_before", "save": "windows_after",
                "timeout_ms": 30000}


def document(text, body_margin=True):
    style = "" if body_margin else " style=\"margin:0\""
    return f"<!doctype html><html><body{style}><p style=\"margin:0\">{text}</p></body></html>"


def print_call(html, printer, a4):
    """A page call of print_html whose outcome is {"ok": value} or {"error": text}."""
    args = json.dumps({"html": html, "printer": printer, "a4": a4})
    return ("try { return {ok: await window.lumivaneInvoke('print_html', %s)}; }"
            " catch (e) { return {error: e instanceof Error ? e.message : String(e)}; }" % args)


LIST_PRINTERS = ("try { return {ok: await window.lumivaneInvoke('list_printers', {})}; }"
                 " catch (e) { return {error: e instanceof Error ? e.message : String(e)}; }")


# Text extracted from PDFs, with typographic ligatures ("ﬁ", "ﬃ") as letters.
def plain(text):
    return unicodedata.normalize("NFKC", text)


def pdf_words(path):
    """The words of a PDF (or of a print job holding one) with their boxes, in points."""
    xhtml = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True,
                           text=True, check=True).stdout
    words = []
    for line in xhtml.splitlines():
        line = line.strip()
        if line.startswith("<word "):
            attrs = dict(part.split("=", 1) for part in line[6:line.index(">")].split())
            text = plain(line[line.index(">") + 1:line.rindex("</word>")])
            words.append((text, {k: float(v.strip('"')) for k, v in attrs.items()}))
    return words


def pdf_text(path):
    return plain(subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True,
                                check=True).stdout)


class CupsServer:
    """A private cupsd with its own folders and socket, and queues whose device
    is a file."""

    def __init__(self, queues, default=None):
        self.dir = Path(tempfile.mkdtemp(prefix="lumivane-cups-"))
        args = [str(START_CUPSD)] + (["-d", default] if default else []) + [str(self.dir)] + queues
        self.socket = subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()

    def lpstat(self, *args):
        return subprocess.run(["lpstat", "-h", self.socket, *args], capture_output=True,
                              text=True, env=dict(os.environ, LC_ALL="C")).stdout

    def jobs(self, which):
        return [line.split()[0] for line in self.lpstat("-W", which, "-o").splitlines() if line]

    def wait_until_idle(self):
        """Waits (bounded) until no job is pending or processing."""
        for _ in range(600):
            if not self.jobs("not-completed"):
                return True
            time.sleep(0.1)
        return False

    def output(self, queue):
        return self.dir / f"out-{queue}.prn"

    def documents(self):
        """The document of every job the server took, as it received it."""
        return sorted((self.dir / "spool").glob("d*-001"))

    def stop(self):
        subprocess.run([str(STOP_CUPSD), str(self.dir)], check=False)
        shutil.rmtree(self.dir, ignore_errors=True)


class Printing(unittest.TestCase):
    def run_client(self, plan, cups_server, home=None, timeout=180):
        home = home or self.home()
        env = {"CUPS_SERVER": cups_server, "LC_ALL": "C.UTF-8", "LANGUAGE": ""}
        with Display() as display:
            code, results, stderr = run_probe(display, home, OPEN_START_PAGE + plan + [
                WINDOWS_GONE, {"do": "exit"}], timeout=timeout, extra_env=env)
        self.assertEqual(code, 0, f"{results}\n{stderr}")
        self.assertEqual(results["start_page"], START_PAGE)
        self.assertEqual(results["windows_after"], results["windows_before"])
        # Each call's spool file is gone (TMPDIR is the temporary HOME).
        self.assertEqual(sorted(p.name for p in home.path.glob("lumivane-print-*")), [])
        return results

    def home(self):
        home = Home(None)
        self.addCleanup(home.cleanup)
        return home

    def cups(self, queues, default=None):
        server = CupsServer(queues, default)
        self.addCleanup(server.stop)
        return server

    def no_server(self):
        folder = Path(tempfile.mkdtemp(prefix="lumivane-nocups-"))
        self.addCleanup(shutil.rmtree, folder, True)
        return str(folder / "cups.sock")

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
        # The calls start a few milliseconds apart and all wait together; calls
        # that still meet in one millisecond share a window label, and all but
        # the first of them are refused with the label's text.
        many = """
        const calls = [];
        for (let i = 0; i < 50; i++) {
          const html = '<!doctype html><p>Document number ' + i + ' of fifty</p>';
          calls.push(window.lumivaneInvoke('print_html', {html, printer: 'bulk', a4: i % 2 === 0})
            .then(ok => ({ok}), e => ({error: e instanceof Error ? e.message : String(e)})));
          await new Promise(r => setTimeout(r, 3));
        }
        return await Promise.all(calls);
        """
        results = self.run_client([eval_step(many, "answers")], server.socket, timeout=300)
        answers = results["answers"]
        self.assertEqual(len(answers), 50)
        printed = set()
        for i, answer in enumerate(answers):
            if answer == {"ok": None}:
                printed.add(i)
            else:
                self.assertRegex(answer.get("error", ""),
                                 r"^a window with label `print-\d+` already exists$", answer)
        self.assertGreaterEqual(len(printed), 2, answers)

        self.assertTrue(server.wait_until_idle(), server.lpstat("-W", "all", "-o"))
        self.assertEqual(len(server.jobs("completed")), len(printed))
        # Every job holds exactly one document, and each printed call's own.
        found = []
        for job in server.documents():
            text = " ".join(pdf_text(job).split())
            numbers = [int(word) for word in text.split() if word.isdigit()]
            self.assertEqual(len(numbers), 1, text)
            self.assertEqual(text, f"Document number {numbers[0]} of fifty")
            found.append(numbers[0])
        self.assertEqual(sorted(found), sorted(printed))


if __name__ == "__main__":
    unittest.main()
