"""The start page in the real client, in each language of the hive file."""

import json
import unittest

from harness import (OUTPUT, PROGRAM_VERSION, Display, Home, eval_step, on_start_page,
                     run_probe, test_client, wait_load)
from local_feed import Feed, TestClient

HEADLINES = {
    "en": "Beautiful business starts here.",
    "fr": "Une belle gestion commence ici.",
    "es": "Una gran gestión empieza aquí.",
    "pt": "Beleza bem gerida começa aqui.",
}

# Waits until the page's reveal and rise animations have ended and a frame
# has been drawn after them.
ANIMATIONS_DONE = """
await Promise.all(document.getAnimations().map(a => a.finished));
await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
return document.getAnimations().length;
"""

# Waits for the photograph to be decoded, then reports what the page shows.
READ_PAGE = """
const photo = document.getElementById('salon');
if (!photo.complete) await new Promise(r => photo.addEventListener('load', r, {once: true}));
await photo.decode();
const logo = document.querySelector('.logo');
if (!logo.complete) await new Promise(r => logo.addEventListener('load', r, {once: true}));
return {
  lang: document.documentElement.lang,
  headline: document.getElementById('headline').textContent,
  eyebrow: document.getElementById('eyebrow').textContent,
  status: document.getElementById('status').textContent,
  photo: photo.currentSrc,
  photoWidth: photo.naturalWidth,
  photoHeight: photo.naturalHeight,
  logoWidth: logo.naturalWidth,
};
"""


class StartPageLanguages(unittest.TestCase):
    def test_each_language_shows_its_texts_and_its_photograph(self):
        OUTPUT.mkdir(parents=True, exist_ok=True)
        for value, code in (("1033", "en"), ("1036", "fr"), ("1034", "es"), ("1046", "pt")):
            with self.subTest(language=code):
                home = Home(value)
                self.addCleanup(home.cleanup)
                shot = OUTPUT / f"start-page-{code}.png"
                with Display() as display:
                    exit_code, results, stderr = run_probe(display, home, [
                        # Hold the page first: the update flow's "ready"
                        # would hand it over within a second here.
                        *on_start_page(),
                        eval_step(READ_PAGE, "page"),
                        eval_step(ANIMATIONS_DONE, "animated"),
                        {"do": "snapshot", "path": str(shot)},
                        {"do": "exit"},
                    ])
                self.assertEqual(exit_code, 0, stderr)
                page = results["page"]
                self.assertEqual(page["lang"], code)
                self.assertEqual(page["headline"], HEADLINES[code])
                self.assertEqual(page["photo"], f"lumivane://localhost/assets/salon-{code}.jpg")
                self.assertEqual((page["photoWidth"], page["photoHeight"]), (1920, 1088))
                self.assertEqual(page["logoWidth"], 440)
                self.assertNotIn("snapshot_error", results)
                self.assertGreater(shot.stat().st_size, 10000)


# Waits until the page shows the "ready" state and says when (in the page's own
# time) and with what percentage.
READY_SEEN = """
const status = document.getElementById('status');
const ready = () => status.textContent === 'Everything is ready';
if (!ready()) {
  await new Promise(resolve => new MutationObserver((_, observer) => {
    if (ready()) { observer.disconnect(); resolve(); }
  }).observe(status, {childList: true, characterData: true, subtree: true}));
}
return {at: performance.now(), percent: document.getElementById('percent').textContent};
"""


class UpdateAnswer(unittest.TestCase):
    def test_the_update_flows_answer_reaches_the_page_and_it_hands_over(self):
        # With no feed, or a feed that offers the running version, the update
        # flow answers "ready" at once, possibly before the page has loaded:
        # the answer must still reach the page, well before the page's own
        # 20 s fallback would move it on.
        for feed in ("none", "current version"):
            with self.subTest(feed=feed):
                home = Home("1033")
                self.addCleanup(home.cleanup)
                if feed != "none":
                    served = Feed(test_client(), home.path, home.path).__enter__()
                    self.addCleanup(served.__exit__, None, None, None)
                    offer = served.offer(PROGRAM_VERSION, f"/lumivane-{PROGRAM_VERSION}.sh", "unused")
                    served.set_routes({"/latest.json": {"body": json.dumps(offer)}})
                with Display() as display:
                    exit_code, results, stderr = run_probe(display, home, [
                        wait_load("index.html"),
                        eval_step(READY_SEEN, "ready"),
                        # The sign-in page's host never resolves: the web
                        # view's address is what shows the hand-off.
                        wait_load(TestClient.sign_in_url, timeout_ms=60000),
                        {"do": "exit"},
                    ])
                self.assertEqual(exit_code, 0, stderr)
                self.assertEqual(results["ready"]["percent"], "100%")
                self.assertLess(results["ready"]["at"], 20000)
                self.assertNotIn("timed_out_step", results)
                if feed != "none":
                    self.assertEqual([r["path"] for r in served.requests()], ["/latest.json"])


if __name__ == "__main__":
    unittest.main()
