"""A test case with the client's HOME, a local web server and a default browser
of its own, for tests that take the client to pages other than its own."""

import sys
import unittest

from harness import SOURCE, Display, Home, on_start_page, run_probe, wait_load

sys.path.insert(0, str(SOURCE / "tests" / "fixtures" / "web"))
from local_web import DefaultBrowser, WebServer  # noqa: E402


class WebCase(unittest.TestCase):
    def setUp(self):
        self.home = Home("1033")
        self.addCleanup(self.home.cleanup)
        self.browser = DefaultBrowser(self.home)
        self.web = WebServer(self.home.path).__enter__()
        self.addCleanup(self.web.__exit__, None, None, None)

    def run_plan(self, plan, timeout=90):
        with Display() as display:
            code, results, stderr = run_probe(display, self.home, plan, timeout=timeout,
                                              extra_env=DefaultBrowser.ENV)
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("timed_out_step", results, stderr)
        return results

    def on_remote_page(self):
        """Steps that take the main window from the start page to the local
        server's remote page."""
        return [*on_start_page(), {"do": "count_windows", "save": "windows_before"},
                {"do": "load", "url": self.web.url("remote.html")},
                wait_load(self.web.url("remote.html"))]
