"""Pages reach exactly the commands they may: the built-in start page reaches
the application's commands and the granted plugin commands, a remote page
neither the application's commands nor any plugin command off the product's
https host, and neither a cross-origin frame nor a script without the
program's invoke key reaches the command bridge at all."""

import json
import unittest

from harness import PROGRAM_VERSION, eval_step, on_start_page
from web_case import WebCase
from local_web import FRAME_REPORT_JS  # noqa: E402  (found through web_case)

KEY_REFUSED = "the call does not carry this program's invoke key"


def call(command, args, save):
    """A probe step that calls `command` through the page's bridge and saves
    {"ok": true, "value": <answer>} or {"ok": false, "value": <rejection>}."""
    return eval_step(
        f"try {{ return {{ok: true, value: await window.lumivaneInvoke({json.dumps(command)},"
        f" {json.dumps(args)})}}; }}"
        " catch (error) { return {ok: false, value: String(error)}; }",
        save)


def forged_call(message, save):
    """A probe step in which the page's own script hands the bridge's relay a
    call message of its own making, and saves the relay's answer."""
    return eval_step(
        "const id = 'forged-' + Math.random();"
        f" const message = Object.assign({{id}}, {json.dumps(message)});"
        " const answer = new Promise((resolve) => document.addEventListener('lumivane:reply',"
        " (event) => { const reply = JSON.parse(event.detail);"
        " if (reply.id === id) resolve({ok: reply.ok, value: reply.value}); }));"
        " document.dispatchEvent(new CustomEvent('lumivane:invoke',"
        " {detail: JSON.stringify(message)}));"
        " return await answer;", save)


def refused(command):
    return {"ok": False, "value": f"Command {command} not allowed by ACL"}


class Access(WebCase):
    def on_remote_page(self):
        return [*super().on_remote_page(), eval_step("return location.href;", "href")]

    def test_a_remote_page_is_refused_the_application_and_plugin_commands(self):
        results = self.run_plan([
            *self.on_remote_page(),
            call("print_html", {"html": "<p>Receipt</p>", "printer": "", "a4": True}, "print_html"),
            call("list_printers", {}, "list_printers"),
            call("list_printers", [1, "two"], "list_printers_odd_args"),
            call("plugin:app|name", {}, "name"),
            call("plugin:window|title", {}, "title"),
            call("plugin:opener|open_url", {"url": "https://external.example/via-opener"},
                 "open_url"),
            call("nope", {}, "nope"),
            {"do": "count_windows", "save": "windows_after"},
            {"do": "exit"},
        ])
        self.assertEqual(results["href"], self.web.url("remote.html"))
        for save, command in (("print_html", "print_html"), ("list_printers", "list_printers"),
                              ("list_printers_odd_args", "list_printers"),
                              ("name", "plugin:app|name"), ("title", "plugin:window|title"),
                              ("open_url", "plugin:opener|open_url"), ("nope", "nope")):
            with self.subTest(command=save):
                self.assertEqual(results[save], refused(command))
        # No print window came.
        self.assertEqual(results["windows_after"], results["windows_before"])
        self.assertEqual(self.browser.addresses(), [])

    def test_the_start_page_reaches_its_commands_and_nothing_else(self):
        results = self.run_plan([
            *on_start_page(),
            {"do": "count_windows", "save": "windows_before"},
            call("nope", {}, "nope"),
            call("Print_html", {}, "capital"),
            call("plugin:window|close", {}, "close"),
            call("plugin:app|version", {}, "version"),
            call("plugin:app|identifier", {}, "identifier"),
            call("plugin:app|name", {}, "name"),
            call("plugin:App|name", {}, "case_changed"),
            {"do": "count_windows", "save": "windows_after"},
            eval_step("return location.href;", "href"),
            {"do": "exit"},
        ])
        self.assertEqual(results["nope"], {"ok": False, "value": "Command nope not found"})
        self.assertEqual(results["capital"], {"ok": False, "value": "Command Print_html not found"})
        self.assertEqual(results["close"], refused("plugin:window|close"))
        self.assertEqual(results["case_changed"], refused("plugin:App|name"))
        self.assertEqual(results["version"], {"ok": True, "value": PROGRAM_VERSION})
        self.assertEqual(results["identifier"], {"ok": True, "value": "com.lumivane.desktop"})
        self.assertEqual(results["name"], {"ok": True, "value": "Lumivane"})
        # The window is still there.
        self.assertEqual(results["windows_after"], results["windows_before"])
        self.assertEqual(results["href"], "lumivane://localhost/index.html?lang=en")

    def test_a_cross_origin_frame_cannot_reach_the_bridge(self):
        results = self.run_plan([
            *self.on_remote_page(),
            # The frame's own findings, posted to this page.
            eval_step(FRAME_REPORT_JS, "frame"),
            # One round trip of this page's bridge, then ask the frame whether
            # its forged call on its own document was ever answered.
            call("plugin:app|name", {}, "round_trip"),
            eval_step("const frame = document.getElementById('cross').contentWindow;"
                      " return await new Promise((resolve) => {"
                      " addEventListener('message', (event) => {"
                      " if (event.data && 'answers' in event.data) resolve(event.data.answers); });"
                      " frame.postMessage('answers?', '*'); });", "frame_answers"),
            {"do": "exit"},
        ])
        frame = results["frame"]
        self.assertEqual(frame["origin"], f"http://127.0.0.1:{self.web.port}")
        self.assertEqual(frame["data"]["report"], {
            "href": self.web.url("frame.html", host="127.0.0.1"),
            "invoke": "undefined",          # no bridge script in the frame
            "messageHandler": "undefined",  # no message handler in its world
            "parentInvoke": "SecurityError",
            "parentDocument": "SecurityError",
        })
        self.assertEqual(results["round_trip"], refused("plugin:app|name"))
        self.assertEqual(results["frame_answers"], 0)

    def test_a_call_without_the_invoke_key_is_refused_and_runs_nothing(self):
        # On the start page, which may use the link opener: with the page's
        # bridge the same call opens the address.
        forged = {"cmd": "plugin:opener|open_url",
                  "args": {"url": "https://external.example/forged"}}
        results = self.run_plan([
            *on_start_page(),
            forged_call({**forged, "key": "made-up-key"}, "made_up_key"),
            forged_call(forged, "no_key"),
            forged_call({**forged, "key": ""}, "empty_key"),
            forged_call({**forged, "key": 12345}, "number_key"),
            # A message the page's bridge would never send.
            forged_call({"key": "made-up-key", "cmd": 5}, "no_command"),
            # The message handler lives in the bridge's own world only.
            eval_step("return typeof (window.webkit && window.webkit.messageHandlers &&"
                      " window.webkit.messageHandlers.lumivane);", "main_world_handler"),
            call("plugin:opener|open_url", {"url": "https://external.example/with-the-key"},
                 "with_the_key"),
            self.browser.wait_step("external.example/with-the-key"),
            {"do": "exit"},
        ])
        for save in ("made_up_key", "no_key", "empty_key", "number_key"):
            with self.subTest(call=save):
                self.assertEqual(results[save], {"ok": False, "value": KEY_REFUSED})
        self.assertEqual(results["no_command"], {"ok": False, "value": "malformed command message"})
        self.assertEqual(results["main_world_handler"], "undefined")
        self.assertEqual(results["with_the_key"], {"ok": True, "value": None})
        # Only the call with the key opened anything.
        self.assertEqual(results["opened"], ["https://external.example/with-the-key"])


if __name__ == "__main__":
    unittest.main()
