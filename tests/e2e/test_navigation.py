"""The main window stays on the program's own hosts: addresses of other https
sites open in the default browser (a handler set up in the temporary XDG
folders), addresses of other sites over plain http are never requested, in
whatever way a page goes there, new-window requests open no window, and frames
that a page embeds from other hosts load in place."""

import json
import socket
import unittest
import urllib.parse

from harness import eval_step, on_start_page, test_client, wait_load
from web_case import WebCase
from local_feed import WEB_DOMAIN  # noqa: E402  (found through harness)
from local_web import FRAME_REPORT_JS, WebServer  # noqa: E402  (found through web_case)


def click(element_id, save):
    """Clicks an element of the page, which keeps `window.marker` as long as it
    stays the same document."""
    return eval_step(f"window.marker = 'kept'; document.getElementById('{element_id}').click();"
                     " return 1;", save)


def where(save="where"):
    """Where the window is: its page's address, and whether it is the same
    document."""
    return eval_step("return {href: location.href, marker: window.marker || null};", save)


WHERE = where()


def refused(action, page, save, *then):
    """Steps that take `action` (a step, or a list of steps) toward an address
    the window does not show, wait for the `then` steps and for the refused
    load to end (stopped or failed), and save where the window is under
    `save`: on `page` still."""
    actions = action if isinstance(action, list) else [action]
    return [{"do": "count_loads", "save": f"loads_{save}"}, *actions, *then,
            {"do": "wait_loads", "after": f"loads_{save}", "timeout_ms": 30000},
            wait_load(page), where(save)]


class Navigation(WebCase):

    def refused_here(self, action, save, *then):
        """refused() on the local server's remote page."""
        return refused(action, self.web.url("remote.html"), save, *then)

    def test_an_https_site_reached_from_a_page_opens_in_the_browser_and_the_window_stays(self):
        # (the link to click, the address the browser gets, the request the
        # site itself answers first, if any)
        cases = [
            ("plain", "https://external.example/plain?q=1#top", None),
            ("redirect", "https://external.example/redirected",
             "/redirect?to=https%3A%2F%2Fexternal.example%2Fredirected"),
        ]
        plan = self.on_remote_page()
        for link, address, _ in cases:
            plan += self.refused_here(click(link, f"clicked_{link}"), f"after_{link}",
                                      self.browser.wait_step(address))
        results = self.run_plan([*plan, {"do": "count_windows", "save": "windows_after"},
                                 {"do": "exit"}])
        self.assertEqual(results["opened"], [address for _, address, _ in cases])
        for link, _, site_request in cases:
            self.assertEqual(results[f"after_{link}"],
                             {"href": self.web.url("remote.html"), "marker": "kept"}, link)
            if site_request:
                self.assertIn({"path": site_request, "host": f"localhost:{self.web.port}"},
                              self.web.requests())
        self.assertEqual(results["windows_after"], results["windows_before"])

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
        results = self.run_plan([
            *self.on_remote_page(),
            # Another site over http: cancelled, opened nowhere.
            *self.refused_here(click("http-other", "clicked_http"), "after_http"),
            # A host the window may not show, asked for by the program itself.
            *self.refused_here({"do": "load", "url": self.web.url("second.html", host="127.0.0.1")},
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

        def go(address, save):
            return eval_step(f"window.marker = 'kept'; location.href = '{address}'; return 1;", save)

        redirect = self.web.url("redirect?to=" + urllib.parse.quote(refused_page("redirect"), safe=""))
        results = self.run_plan([
            *self.on_remote_page(),
            eval_step("window.marker = 'kept'; return 1;", "marked"),
            *self.refused_here({"do": "load", "url": refused_page("program")}, "after_program"),
            *self.refused_here(go(refused_page("script"), "went_script"), "after_script"),
            *self.refused_here(eval_step("window.marker = 'kept';"
                                         " const link = document.createElement('a');"
                                         f" link.href = '{refused_page('link')}';"
                                         " document.body.append(link); link.click(); return 1;",
                                         "clicked_link"), "after_link"),
            *self.refused_here(go(redirect, "went_redirect"), "after_redirect"),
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


def by_script(body):
    """A way to send the window to an address `to` by a script of the page."""
    return lambda to, save: [eval_step(
        f"window.marker = 'kept'; const to = {json.dumps(to)}; {body} return 1;", save)]


def form(method, field):
    return by_script(f"const form = document.createElement('form'); form.method = '{method}';"
                     " form.action = to; const field = document.createElement('input');"
                     f" field.name = '{field[0]}'; field.value = '{field[1]}'; form.append(field);"
                     " document.body.append(form); form.submit();")


def real_click(to, save):
    """A click of the pointer on the page's link, through the X server."""
    return [eval_step("window.marker = 'kept'; const link = document.getElementById('away');"
                      f" link.href = {json.dumps(to)}; const box = link.getBoundingClientRect();"
                      " return {x: Math.round(box.left + box.width / 2),"
                      " y: Math.round(box.top + box.height / 2)};", f"{save}_at"),
            {"do": "click", "at": f"{save}_at"}]


# The ways a page sends the main window elsewhere: each gives the steps that
# send it to `to`. A form's field is sent with it: a GET form's in its query,
# a POST form's in its body.
GET_FIELD = ("q", "1")
POST_FIELD = ("secret", "kept-off-the-wire")
WAYS = {
    "scripted-click": by_script("const link = document.createElement('a'); link.href = to;"
                                " document.body.append(link); link.click();"),
    "real-click": real_click,
    "location": by_script("location.href = to;"),
    "location-replace": by_script("location.replace(to);"),
    "form-get": form("get", GET_FIELD),
    "form-post": form("post", POST_FIELD),
    "redirect": by_script("location.href = '/redirect?to=' + encodeURIComponent(to);"),
    "meta-refresh": by_script("const meta = document.createElement('meta');"
                              " meta.httpEquiv = 'refresh'; meta.content = '0; url=' + to;"
                              " document.head.append(meta);"),
}

# Another site over plain http, which the window refuses and opens nowhere,
# and another site over https, which opens in the browser.
OTHER_HTTP_HOST = "other.example"
OTHER_HTTPS = "https://external.example"


class RefusedHttp(WebCase):
    """A page of the product's site sends the main window to another site in
    each of the ways above. The local plain-http server (self.web), set as the
    client's http proxy, stands for every http host: the product's own and the
    other site's. The product's https page is served on "localhost" (a host
    the window shows, like the product's own) by a local https server."""

    def setUp(self):
        super().setUp()
        ca = test_client().ca_dir
        self.certificate = ca / "server.pem"
        self.site = WebServer(self.home.path, tls=(self.certificate, ca / "server.key"),
                              name="site-requests").__enter__()
        self.addCleanup(self.site.__exit__, None, None, None)

    def client_setup(self):
        return [{"do": "proxy", "http": f"http://127.0.0.1:{self.web.port}",
                 "direct": ["localhost", "127.0.0.1"]},
                {"do": "trust_certificate", "path": str(self.certificate), "host": "localhost"}]

    def every_way_from(self, page, *more):
        """Sends the window from `page` to the other http site, then to the
        other https site, in every way; runs `more` steps after. Returns the
        results and the https addresses the browser should have got."""
        plan = [*self.client_setup(), *on_start_page(), {"do": "load", "url": page},
                wait_load(page)]
        for way, send in WAYS.items():
            plan += refused(send(f"http://{OTHER_HTTP_HOST}/{way}#top", f"go_http_{way}"), page,
                            f"http_{way}")
        expected = []
        for way, send in WAYS.items():
            to = f"{OTHER_HTTPS}/{way}#top"
            opened = (to.replace("#", "?" + "=".join(GET_FIELD) + "#") if way == "form-get"
                      else to)
            expected.append(opened)
            plan += refused(send(to, f"go_https_{way}"), page, f"https_{way}",
                            self.browser.wait_step(opened))
        results = self.run_plan([*plan, *more, {"do": "exit"}], timeout=240)
        for way in WAYS:
            for scheme in ("http", "https"):
                self.assertEqual(results[f"{scheme}_{way}"], {"href": page, "marker": "kept"},
                                 f"{scheme} by {way}")
        return results, expected

    def other_site_requests(self):
        return [r for r in self.web.requests() if r["host"] == OTHER_HTTP_HOST]

    def test_from_an_https_page_the_http_site_is_never_reached(self):
        results, expected = self.every_way_from(self.site.url("site.html"))
        self.assertEqual(self.other_site_requests(), [])
        self.assertEqual(results["opened"], expected)
        self.assertIn({"path": "/redirect?to=http%3A%2F%2Fother.example%2Fredirect%23top",
                       "host": f"localhost:{self.site.port}"}, self.site.requests())

    def test_from_an_http_page_the_http_site_is_never_reached_but_its_frame_loads(self):
        page = f"http://www.{WEB_DOMAIN}/site.html"
        frame = f"http://{OTHER_HTTP_HOST}/frame.html"
        results, expected = self.every_way_from(
            page,
            # A frame of the other http site loads in place and runs its script.
            eval_step(f"document.getElementById('frame').src = {json.dumps(frame)}; return 1;",
                      "framed"),
            eval_step(FRAME_REPORT_JS, "frame"),
            where("where_after_frame"))
        self.assertEqual(results["opened"], expected)
        self.assertEqual(results["frame"]["origin"], f"http://{OTHER_HTTP_HOST}")
        self.assertEqual(results["frame"]["data"]["report"]["href"], frame)
        self.assertEqual(results["where_after_frame"], {"href": page, "marker": "kept"})
        # The page itself came through the proxy; of the other site, only the
        # frame was fetched.
        self.assertIn({"path": page, "host": f"www.{WEB_DOMAIN}"}, self.web.requests())
        self.assertIn({"path": f"http://www.{WEB_DOMAIN}/redirect?to=http%3A%2F%2Fother.example"
                               "%2Fredirect%23top", "host": f"www.{WEB_DOMAIN}"},
                      self.web.requests())
        self.assertEqual(self.other_site_requests(), [{"path": frame, "host": OTHER_HTTP_HOST}])


if __name__ == "__main__":
    unittest.main()
