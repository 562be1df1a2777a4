"""The main window stays on the program's own hosts: addresses of other https
sites open in the default browser (a handler set up in the temporary XDG
folders), new-window requests open no window, and frames that a page embeds
from other hosts load in place."""

import socket
import unittest
import urllib.parse

from harness import eval_step, on_start_page, wait_load
from web_case import WebCase
from local_web import FRAME_REPORT_JS  # noqa: E402  (found through web_case)


def click(element_id, save):
    """Clicks an element of the page, which keeps `window.marker` as long as it
    stays the same document."""
    return eval_step(f"window.marker = 'kept'; document.getElementById('{element_id}').click();"
                     " return 1;", save)


# Where the window is: its page's address, and whether it is the same document.
WHERE = eval_step("return {href: location.href, marker: window.marker || null};", "where")


class Navigation(WebCase):

    def test_a_link_to_another_https_site_opens_in_the_browser_and_the_window_stays(self):
        results = self.run_plan([
            *self.on_remote_page(),
            {"do": "count_loads", "save": "loads"},
            click("plain", "clicked"),
            self.browser.wait_step("external.example/plain"),
            # The refused load has ended; the web view shows the page it showed.
            {"do": "wait_loads", "after": "loads", "timeout_ms": 30000},
            wait_load(self.web.url("remote.html")),
            WHERE,
            {"do": "count_windows", "save": "windows_after"},
            {"do": "exit"},
        ])
        self.assertEqual(results["opened"], ["https://external.example/plain?q=1#top"])
        self.assertEqual(results["where"], {"href": self.web.url("remote.html"), "marker": "kept"})
        self.assertEqual(results["windows_after"], results["windows_before"])

    def test_a_redirect_to_another_https_site_opens_in_the_browser(self):
        results = self.run_plan([
            *self.on_remote_page(),
            {"do": "count_loads", "save": "loads"},
            click("redirect", "clicked"),
            self.browser.wait_step("external.example/redirected"),
            {"do": "wait_loads", "after": "loads", "timeout_ms": 30000},
            wait_load(self.web.url("remote.html")),
            WHERE,
            {"do": "exit"},
        ])
        self.assertEqual(results["opened"], ["https://external.example/redirected"])
        self.assertEqual(results["where"], {"href": self.web.url("remote.html"), "marker": "kept"})
        self.assertIn({"path": "/redirect?to=https%3A%2F%2Fexternal.example%2Fredirected",
                       "host": f"localhost:{self.web.port}"}, self.web.requests())

    def test_new_window_requests_open_no_window(self):
        results = self.run_plan([
            *self.on_remote_page(),
            # window.open from a click, for another https site.
            click("popup", "clicked_popup"),
            self.browser.wait_step("external.example/popup", save="after_popup"),
            # A form that targets a new window.
            eval_step("window.marker = 'kept'; document.getElementById('form').submit(); return 1;",
                      "submitted"),
            self.browser.wait_step("external.example/form", save="after_form"),
            WHERE,
            {"do": "count_windows", "save": "windows_after"},
            # window.open for a page the window may show: it loads in place.
            click("popup-same-site", "clicked_same_site"),
            wait_load(self.web.url("second.html")),
            eval_step("return location.href;", "href_same_site"),
            {"do": "count_windows", "save": "windows_last"},
            {"do": "exit"},
        ])
        self.assertEqual(results["after_popup"], ["https://external.example/popup"])
        self.assertEqual(results["after_form"],
                         ["https://external.example/popup", "https://external.example/form?q=1"])
        self.assertEqual(results["where"], {"href": self.web.url("remote.html"), "marker": "kept"})
        self.assertEqual(results["href_same_site"], self.web.url("second.html"))
        self.assertEqual(results["windows_after"], results["windows_before"])
        self.assertEqual(results["windows_last"], results["windows_before"])

    def test_a_blank_target_link_goes_to_the_browser_through_the_link_opener(self):
        # The start page may use the link opener: its page script hands the
        # link over instead of letting the page open a window.
        results = self.run_plan([
            *on_start_page(),
            {"do": "count_windows", "save": "windows_before"},
            eval_step("const link = document.createElement('a');"
                      " link.href = 'https://external.example/new-window?from=start#x';"
                      " link.target = '_blank'; link.textContent = 'elsewhere';"
                      " document.body.append(link); window.marker = 'kept'; link.click();"
                      " return 1;",
                      "clicked"),
            self.browser.wait_step("external.example/new-window"),
            WHERE,
            {"do": "count_windows", "save": "windows_after"},
            {"do": "exit"},
        ])
        self.assertEqual(results["opened"], ["https://external.example/new-window?from=start#x"])
        self.assertEqual(results["where"],
                         {"href": "lumivane://localhost/index.html?lang=en", "marker": "kept"})
        self.assertEqual(results["windows_after"], results["windows_before"])

    def test_refused_addresses_open_nowhere_and_the_window_stays(self):
        def refused(action, save):
            # The refused load ends (stopped) and leaves the page as it was.
            return [{"do": "count_loads", "save": f"loads_{save}"}, action,
                    {"do": "wait_loads", "after": f"loads_{save}", "timeout_ms": 30000},
                    wait_load(self.web.url("remote.html")),
                    eval_step("return {href: location.href, marker: window.marker || null};", save)]

        results = self.run_plan([
            *self.on_remote_page(),
            # Another site over http: cancelled, opened nowhere.
            *refused(click("http-other", "clicked_http"), "after_http"),
            # A host the window may not show, asked for by the program itself.
            *refused({"do": "load", "url": self.web.url("second.html", host="127.0.0.1")},
                     "after_ip"),
            # Then an https site, which does open: what was refused before it
            # would have been handed over first.
            click("plain", "clicked_plain"),
            self.browser.wait_step("external.example/plain"),
            {"do": "exit"},
        ])
        for step in ("after_http", "after_ip"):
            self.assertEqual(results[step], {"href": self.web.url("remote.html"), "marker": "kept"})
        self.assertEqual(results["opened"], ["https://external.example/plain?q=1#top"])

    def test_a_refused_address_is_never_requested_while_frames_load_in_place(self):
        # A socket that listens and never accepts: a connection attempt would
        # wait in its queue.
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        https_other = f"https://127.0.0.1:{listener.getsockname()[1]}/by-https?q=1#top"

        def refused_page(how):
            # The local server under a host the main window may not show.
            return self.web.url(f"second.html?by={how}", host="127.0.0.1")

        def refused(action, save):
            return [{"do": "count_loads", "save": f"loads_{save}"}, action,
                    {"do": "wait_loads", "after": f"loads_{save}", "timeout_ms": 30000},
                    wait_load(self.web.url("remote.html")),
                    eval_step("return {href: location.href, marker: window.marker || null};", save)]

        def go(address, save):
            return eval_step(f"window.marker = 'kept'; location.href = '{address}'; return 1;", save)

        redirect = self.web.url("redirect?to=" + urllib.parse.quote(refused_page("redirect"), safe=""))
        results = self.run_plan([
            *self.on_remote_page(),
            eval_step("window.marker = 'kept'; return 1;", "marked"),
            *refused({"do": "load", "url": refused_page("program")}, "after_program"),
            *refused(go(refused_page("script"), "went_script"), "after_script"),
            *refused(eval_step("window.marker = 'kept'; const link = document.createElement('a');"
                               f" link.href = '{refused_page('link')}'; document.body.append(link);"
                               " link.click(); return 1;", "clicked_link"), "after_link"),
            *refused(go(redirect, "went_redirect"), "after_redirect"),
            go(https_other, "went_https"),
            self.browser.wait_step("by-https"),
            # A frame goes wherever its page sends it, hosts the window may not
            # show included.
            eval_step("const frame = document.getElementById('cross');"
                      " return await new Promise((resolve) => {"
                      " frame.addEventListener('load', () => resolve(1), {once: true});"
                      f" frame.src = '{refused_page('frame')}'; }});", "frame_loaded"),
            WHERE,
            {"do": "exit"},
        ])
        for step in ("after_program", "after_script", "after_link", "after_redirect"):
            self.assertEqual(results[step], {"href": self.web.url("remote.html"), "marker": "kept"},
                             step)
        self.assertEqual(results["where"], {"href": self.web.url("remote.html"), "marker": "kept"})
        self.assertEqual(results["opened"], [https_other])
        requests = self.web.requests()
        self.assertIn({"path": redirect.split(f":{self.web.port}", 1)[1],
                       "host": f"localhost:{self.web.port}"}, requests)
        self.assertEqual([r["path"] for r in requests if r["host"] == f"127.0.0.1:{self.web.port}"],
                         ["/frame.html", "/second.html?by=frame"])
        listener.setblocking(False)
        with self.assertRaises(BlockingIOError, msg="the refused https site was connected to"):
            listener.accept()


    def test_frames_of_other_hosts_load_in_place(self):
        results = self.run_plan([
            *self.on_remote_page(),
            # The frame from 127.0.0.1 (a host the window itself may not show)
            # ran its script and reported to its parent.
            eval_step(FRAME_REPORT_JS, "frame"),
            eval_step("return document.getElementById('cross').src;", "frame_src"),
            # The https frame of another site was not handed to the browser:
            # a link clicked after it is the first address the browser gets.
            click("plain", "clicked_plain"),
            self.browser.wait_step("external.example/plain"),
            WHERE,
            {"do": "exit"},
        ])
        frame_url = self.web.url("frame.html", host="127.0.0.1")
        self.assertEqual(results["frame_src"], frame_url)
        self.assertEqual(results["frame"]["origin"], f"http://127.0.0.1:{self.web.port}")
        self.assertEqual(results["frame"]["data"]["report"]["href"], frame_url)
        self.assertIn({"path": "/frame.html", "host": f"127.0.0.1:{self.web.port}"},
                      self.web.requests())
        self.assertEqual(results["opened"], ["https://external.example/plain?q=1#top"])
        self.assertEqual(results["where"], {"href": self.web.url("remote.html"), "marker": "kept"})


if __name__ == "__main__":
    unittest.main()
