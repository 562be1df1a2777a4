"""The start page in the real client, in each language of the hive file."""

import unittest

from harness import OUTPUT, Display, Home, eval_step, run_probe, wait_load

HEADLINES = {
    "en": "Beautiful business starts here.",
    "fr": "Une belle gestion commence ici.",
    "es": "Una gran gestión empieza aquí.",
    "pt": "Beleza bem gerida começa aqui.",
}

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
                        wait_load("index.html"),
                        eval_step(READ_PAGE, "page"),
                        {"do": "sleep", "ms": 1200},  # the reveal and rise animations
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


if __name__ == "__main__":
    unittest.main()
