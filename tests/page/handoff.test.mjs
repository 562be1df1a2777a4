// The hand-off to the sign-in page: after "ready", and at the latest by the
// page's own fallback 20 s after its script ran. The clock stands at START when
// the script runs; the native side's calls are the update flow's exact scripts.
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

test('"ready" then "ready" 300 ms later hands over once, 650 ms after the second', async () => {
  const start = await openStartPage(browser, { query: "?lang=pt" });
  try {
    await start.pushState("ready", 100);
    await start.run(300);
    await start.pushState("ready", 100);
    await start.run(649);
    assert.deepEqual(await start.handOffs(), []);
    await start.run(1);
    const once = [{ url: handOffAddress("pt"), kind: "replace", at: START + 950 }];
    assert.deepEqual(await start.handOffs(), once);
    await start.run(5000);
    assert.deepEqual(await start.handOffs(), once);
  } finally {
    await start.close();
  }
});

test('with no native call: "checking" and 0% for 20 s, "ready" and 100%, hand-off at 20.65 s', async () => {
  const start = await openStartPage(browser, { query: "?lang=fr" });
  try {
    const checking = { status: COPY.fr.checking, percent: "0%", bar: "0%" };
    const shown = async () => {
      const { status, percent, bar } = await start.view();
      return { status, percent, bar };
    };
    assert.deepEqual(await shown(), checking);
    await start.run(19_999);
    assert.deepEqual(await shown(), checking);
    assert.deepEqual(await start.handOffs(), []);
    await start.run(1);
    assert.deepEqual(await shown(), { status: COPY.fr.ready, percent: "100%", bar: "100%" });
    await start.run(649);
    assert.deepEqual(await start.handOffs(), []);
    await start.run(1);
    assert.deepEqual(await start.handOffs(), [
      { url: handOffAddress("fr"), kind: "replace", at: START + 20_650 },
    ]);
  } finally {
    await start.close();
  }
});

test("a download still being reported at 20 s does not hold the page", async () => {
  const start = await openStartPage(browser, { query: "?lang=es" });
  try {
    await start.pushState("checking", 0);
    await start.pushState("downloading", 1);
    for (let second = 1; second < 20; ++second) {
      await start.run(1000);
      await start.pushProgress(second * 4);
    }
    assert.deepEqual(await start.view().then(({ status, percent }) => ({ status, percent })), {
      status: COPY.es.downloading,
      percent: "76%",
    });
    await start.run(1000);
    assert.equal((await start.view()).status, COPY.es.ready);
    assert.equal((await start.view()).percent, "100%");
    // The download goes on reporting; the hand-off stays where the fallback put it.
    await start.run(300);
    await start.pushProgress(80);
    assert.equal((await start.view()).status, COPY.es.ready);
    assert.deepEqual(await start.handOffs(), []);
    await start.run(350);
    assert.deepEqual(await start.handOffs(), [
      { url: handOffAddress("es"), kind: "replace", at: START + 20_650 },
    ]);
  } finally {
    await start.close();
  }
});

test("the hand-off replaces the page and its history entry with the sign-in address", async () => {
  const start = await openStartPage(browser, { query: "?lang=fr", holdHandOff: false });
  try {
    const historyBefore = await start.page.evaluate(() => history.length);
    await start.pushState("ready", 100);
    await start.run(650);
    await start.page.waitForURL(handOffAddress("fr"));
    assert.equal(start.page.url(), handOffAddress("fr"));
    assert.equal(await start.page.title(), "Sign in");
    assert.equal(await start.page.evaluate(() => history.length), historyBefore);
    const signIns = start.requests.filter((address) => address.includes("/auth"));
    assert.deepEqual(signIns, [handOffAddress("fr")]);
  } finally {
    await start.close();
  }
});
