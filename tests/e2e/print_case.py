"""Pieces for printing tests on the real client: a private CUPS server, page
calls of the print commands, the start page held for printing, and PDF text."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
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



class SilentServer:
    """A socket that accepts every connection and never answers: a print
    service that has hung (a local socket, for CUPS_SERVER), or a web server
    that never sends a byte (TCP on 127.0.0.1, port chosen by the system)."""

    def __init__(self, path=None):
        if path:
            self.listener = socket.socket(socket.AF_UNIX)
            self.listener.bind(path)
        else:
            self.listener = socket.socket(socket.AF_INET)
            self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(128)
        self.connections = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.listener.getsockname()[1]

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


class PrintCase(unittest.TestCase):
    """Runs the client on its start page with a print server of the test's
    choosing, and checks that every print window and spool file is gone after."""

    def run_client(self, plan, cups_server, home=None, timeout=180, env=None, sample=None):
        home = home or self.home()
        env = {"CUPS_SERVER": cups_server, "LC_ALL": "C.UTF-8", "LANGUAGE": "", **(env or {})}
        with Display() as display:
            code, results, stderr = run_probe(display, home, OPEN_START_PAGE + plan + [
                WINDOWS_GONE, {"do": "exit"}], timeout=timeout, extra_env=env, sample=sample)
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

    def silent(self, path=None):
        server = SilentServer(path)
        self.addCleanup(server.close)
        return server

    def silent_print_service(self):
        """A CUPS_SERVER that accepts and never answers."""
        socket_path = self.no_server()
        Path(socket_path).parent.mkdir(parents=True, exist_ok=True)
        self.silent(socket_path)
        return socket_path

    def no_server(self):
        folder = Path(tempfile.mkdtemp(prefix="lumivane-nocups-"))
        self.addCleanup(shutil.rmtree, folder, True)
        return str(folder / "cups.sock")
