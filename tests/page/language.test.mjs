// The language the start page picks from its address, and what it shows and
// hands over with for it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { START, handOffAddress, launch, openStartPage } from "./harness.mjs";
import { COPY } from "./copy.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const cases = [
  { query: "", code: "en" },
  { query: "?lang=en", code: "en" },
  { query: "?lang=fr", code: "fr" },
  { query: "?lang=es", code: "es" },
  { query: "?lang=pt", code: "pt" },
  { query: "?lang=PT", code: "en" }, // codes are case-sensitive
  { query: "?lang=de", code: "en" }, // no such language
  { query: "?lang=", code: "en" },
  { query: "?lang", code: "en" },
  { query: "?lang=toString", code: "en" }, // inherited by every record
  { query: "?lang=__proto__", code: "en" },
  { query: "?lang=hasOwnProperty", code: "en" },
  { query: "?lang=es&lang=fr", code: "es" }, // the first "lang" counts
  { query: "?lang=de&lang=fr", code: "en" }, // also when it names no language
  { query: "?mode=x&lang=fr", code: "fr" },
  { query: "?lang=%66r", code: "fr" }, // percent-encoded
  { query: "?lang=fr%20", code: "en" },
  { query: "?lang=pt#lang=fr", code: "pt" }, // a fragment is no parameter
];

for (const { query, code } of cases) {
  test(`${query || "no query"} shows ${code}`, async () => {
    const start = await openStartPage(browser, { query });
    try {
      const texts = COPY[code];
      assert.deepEqual(await start.view(), {
        lang: code,
        photo: `assets/salon-${code}.jpg`,
        eyebrow: texts.eyebrow,
        headline: texts.headline,
        subtitle: texts.subtitle,
        status: texts.checking,
        percent: "0%",
        bar: "0%",
      });
      const photo = await start.page.evaluate(() => {
        const img = document.getElementById("salon");
        const { complete, naturalWidth, naturalHeight, currentSrc } = img;
        return { loaded: complete, width: naturalWidth, height: naturalHeight, src: currentSrc };
      });
      assert.deepEqual(photo, {
        loaded: true,
        width: 1920,
        height: 1088,
        src: `https://start.lumivane.test/assets/salon-${code}.jpg`,
      });
      for (const phase of ["downloading", "installing", "ready"]) {
        await start.pushState(phase, 100);
        assert.equal((await start.view()).status, texts[phase], phase);
      }
      await start.run(650);
      assert.deepEqual(await start.handOffs(), [
        { url: handOffAddress(code), kind: "replace", at: START + 650 },
      ]);
    } finally {
      await start.close();
    }
  });
}
