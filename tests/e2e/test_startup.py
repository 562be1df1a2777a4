"""The client opens its main window on the built-in start page."""

import json
import subprocess
import time
import unittest
from pathlib import Path

from harness import (CLIENT, PROGRAM_VERSION, Display, Home, eval_step, on_start_page, run_probe,
                     test_client)

DESKTOP_USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/124.0 Safari/537.36 Edg/124.0 LumivaneDesktop/"
                      + PROGRAM_VERSION)

# Reads the invoke key that the page's bridge sends, from the bridge's own
# script world, by making one call.
READ_KEY = [
    eval_step("document.addEventListener('lumivane:invoke', e => { window.seenKey = JSON.parse(e.detail).key; }); return 1;",
              "listening", world="lumivane-bridge"),
    eval_step("return await window.lumivaneInvoke('plugin:app|name', {});", "app_name"),
    eval_step("return window.seenKey;", "key", world="lumivane-bridge"),
]


def child_processes(pid):
    """The ids of the processes whose parent is `pid`."""
    children = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[1] == str(pid):
            children.append(int(stat.parent.name))
    return children


class StartUp(unittest.TestCase):
    def start(self, language, plan):
        home = Home(language)
        self.addCleanup(home.cleanup)
        with Display() as display:
            code, results, stderr = run_probe(display, home, plan)
        self.assertEqual(code, 0, stderr)
        return results

    def test_main_window_shows_the_start_page_in_the_hive_language(self):
        for value, code in (("1036", "fr"), ("2070", "pt"), ("1033", "en")):
            with self.subTest(language=value):
                results = self.start(value, [
                    *on_start_page(),
                    {"do": "window", "save": "opened"},
                    eval_step("return location.href;", "href"),
                    eval_step("return navigator.userAgent;", "agent"),
                    eval_step("return document.title;", "title"),
                    {"do": "window", "resize": [600, 400]},
                    {"do": "wait_resized", "from": "opened", "timeout_ms": 30000},
                    {"do": "window", "save": "shrunk"},
                    *READ_KEY,
                    {"do": "exit"},
                ])
                self.assertEqual(results["href"], f"lumivane://localhost/index.html?lang={code}")
                self.assertEqual(results["agent"], DESKTOP_USER_AGENT)
                self.assertEqual(results["title"], "Lumivane")
                opened = results["opened"]
                self.assertEqual(opened["title"], "Lumivane")
                self.assertEqual((opened["width"], opened["height"]), (1280, 840))
                # Centred on the 1600 x 1000 screen (decorations aside).
                self.assertAlmostEqual(opened["x"] + 1280 / 2, 800, delta=40)
                self.assertAlmostEqual(opened["y"] + 840 / 2, 500, delta=40)
                shrunk = results["shrunk"]
                self.assertEqual((shrunk["width"], shrunk["height"]), (1024, 640))
                self.assertEqual(results["app_name"], "Lumivane")

    def test_two_starts_carry_different_invoke_keys(self):
        keys = []
        for _ in range(2):
            results = self.start(None, [*on_start_page(), *READ_KEY, {"do": "exit"}])
            key = results["key"]
            self.assertEqual(len(key), 20)
            self.assertTrue(set(key) <= set(
                "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#"))
            keys.append(key)
        self.assertNotEqual(keys[0], keys[1])

    def test_no_hive_file_gives_english(self):
        results = self.start(None, [*on_start_page(), eval_step("return location.search;", "q"),
                                    {"do": "exit"}])
        self.assertEqual(results["q"], "?lang=en")

    def test_the_process_keeps_the_program_name(self):
        home = Home(None)
        self.addCleanup(home.cleanup)
        with Display() as display:
            client = subprocess.Popen([str(CLIENT)], env=home.env(display),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                # Once the client has started a process of its own (WebKit's),
                # its own start-up (main thread naming included) is long over.
                deadline = time.monotonic() + 60
                children = []
                while not children and time.monotonic() < deadline:
                    self.assertIsNone(client.poll(), "the client ended")
                    time.sleep(0.05)
                    children = child_processes(client.pid)
                self.assertTrue(children, "no child process within 60 s")
                name = Path(f"/proc/{client.pid}/comm").read_text().strip()
            finally:
                client.terminate()
                client.wait()
        self.assertEqual(name, CLIENT.name)

    def test_a_restarted_client_keeps_the_program_name(self):
        home = Home(None)
        self.addCleanup(home.cleanup)
        work = home.path / "restart"
        work.mkdir()
        plan_path, out_path = work / "plan.json", work / "out.json"

        def plan(ready, go, last):
            return [*on_start_page(), {"do": "write_file", "path": str(ready), "text": "1"},
                    {"do": "wait_file", "path": str(go)}, last]

        # The first run restarts the client; the restarted one, reading the
        # plan again, waits and then exits.
        restart = eval_step("window.lumivaneInvoke('plugin:process|restart', {}); return 1;",
                            "restarting")
        plan_path.write_text(json.dumps(plan(work / "ready1", work / "go1", restart)))
        with Display() as display:
            env = home.env(display)
            env.update({"LUMIVANE_PROBE_PLAN": str(plan_path), "LUMIVANE_PROBE_OUT": str(out_path)})
            probe = test_client().probe
            client = subprocess.Popen([str(probe)], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            try:
                self.wait_for(work / "ready1", client)
                first = Path(f"/proc/{client.pid}/comm").read_text().strip()
                plan_path.write_text(json.dumps(plan(work / "ready2", work / "go2", {"do": "exit"})))
                (work / "go1").write_text("")
                self.wait_for(work / "ready2", client)
                restarted = Path(f"/proc/{client.pid}/comm").read_text().strip()
                (work / "go2").write_text("")
                self.assertEqual(client.wait(timeout=60), 0)
            finally:
                if client.poll() is None:
                    client.kill()
                    client.wait()
        self.assertEqual(first, probe.name)
        self.assertEqual(restarted, probe.name)

    def wait_for(self, path, client):
        deadline = time.monotonic() + 60
        while not path.exists():
            self.assertIsNone(client.poll(), "the client ended")
            self.assertLess(time.monotonic(), deadline, f"no {path.name} within 60 s")
            time.sleep(0.05)

    def test_without_a_display_the_build_fails_with_its_message(self):
        home = Home(None)
        self.addCleanup(home.cleanup)
        env = {"HOME": str(home.path), "PATH": "/usr/bin:/bin"}
        done = subprocess.run([str(CLIENT)], env=env, capture_output=True, text=True, timeout=60)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("error while running Lumivane: ", done.stderr)


if __name__ == "__main__":
    unittest.main()
