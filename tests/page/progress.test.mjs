// The progress and status rules of the page's two functions.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launch, openStartPage } from "./harness.mjs";
import { COPY } from "./copy.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Calls of lumivaneUpdateProgress, one after another, and what the bar shows.
const progressCases = [
  { calls: [0, 40, 30], shows: "40%" }, // never moves back
  { calls: [150], shows: "100%" }, // never past 100
  { calls: [40, "abc"], shows: "40%" }, // not a number
  { calls: [40, NaN], shows: "40%" },
  { calls: [40, undefined], shows: "40%" },
  { calls: [40, {}], shows: "40%" },
  { calls: [40, -5], shows: "40%" }, // negative
  { calls: [-5], shows: "0%" },
  { calls: ["42"], shows: "42%" }, // a number given as text
  { calls: [12.5], shows: "12.5%" }, // a fraction keeps its fraction
  { calls: [33.25, 33.2], shows: "33.25%" },
  { calls: [Infinity], shows: "100%" },
  { calls: [1, 35, 35, 98], shows: "98%" },
];

test("progress follows its rules, and progress calls leave the status text alone", async (t) => {
  const start = await openStartPage(browser, { query: "?lang=es" });
  try {
    for (const { calls, shows } of progressCases) {
      const label = calls.map((v) => (typeof v === "string" ? JSON.stringify(v) : String(v)));
      await t.test(`${label.join(", ")} shows ${shows}`, async () => {
        await start.page.reload();
        for (const value of calls) await start.progress(value);
        const view = await start.view();
        assert.equal(view.percent, shows);
        assert.equal(view.bar, shows);
        assert.equal(view.status, COPY.es.checking);
      });
    }
  } finally {
    await start.close();
  }
});

// Calls of lumivaneUpdateState and what the status line shows.
const stateCases = [
  { state: "checking", progress: 0, status: COPY.fr.checking, percent: "0%" },
  { state: "downloading", progress: 1, status: COPY.fr.downloading, percent: "1%" },
  { state: "installing", progress: 100, status: COPY.fr.installing, percent: "100%" },
  { state: "ready", progress: 100, status: COPY.fr.ready, percent: "100%" },
  { state: "paused", progress: 10, status: COPY.fr.checking, percent: "10%" },
  { state: "READY", progress: 20, status: COPY.fr.checking, percent: "20%" },
  { state: "toString", progress: 30, status: COPY.fr.checking, percent: "30%" },
  { state: "constructor", progress: 30, status: COPY.fr.checking, percent: "30%" },
  { state: "", progress: "55", status: COPY.fr.checking, percent: "55%" },
  { state: "downloading", progress: "x", status: COPY.fr.downloading, percent: "0%" },
];

test("a state word sets the status text and applies its progress", async (t) => {
  const start = await openStartPage(browser, { query: "?lang=fr" });
  try {
    for (const { state, progress, status, percent } of stateCases) {
      await t.test(`${JSON.stringify(state)} with ${progress}`, async () => {
        await start.page.reload();
        await start.state(state, progress);
        const view = await start.view();
        assert.equal(view.status, status);
        assert.equal(view.percent, percent);
        assert.equal(view.bar, percent);
        // Only the exact word "ready" hands over.
        await start.run(650);
        const handOffs = await start.handOffs();
        assert.equal(handOffs.length, state === "ready" ? 1 : 0);
      });
    }
  } finally {
    await start.close();
  }
});
