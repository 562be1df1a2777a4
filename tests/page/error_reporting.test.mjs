// Error reporting through the SDK, and the page without it. The SDK runs on the
// page only when the browser has checked it against the integrity value the
// build pins; a page configured with the tests' stand-in's value accepts the
// stand-in, which hands every call to the test.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { SDK_URL, START, config, handOffAddress, launch, openStartPage } from "./harness.mjs";
import { COPY } from "./copy.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Throws from a script of the page's own, and rejects a promise nobody handles;
// resolves with what the page's own error events saw once both have been
// dispatched, so an error raised by a listener of the page would show here.
function raiseBoth({ thrown, rejected }) {
  return new Promise((resolve) => {
    const seen = [];
    addEventListener("error", (event) => seen.push(`error: ${event.message}`));
    addEventListener("unhandledrejection", () => {
      seen.push("unhandledrejection");
      resolve(seen);
    });
    const script = document.createElement("script");
    script.textContent = `throw new Error(${JSON.stringify(thrown)});`;
    document.body.append(script);
    Promise.reject(new Error(rejected));
  });
}

test("with the SDK loaded, errors and unhandled rejections reach captureException", async () => {
  const start = await openStartPage(browser, { variant: "index-fake-sdk", sdk: "fake" });
  try {
    const init = await start.report((record) => record.call === "init");
    assert.deepEqual(init, {
      call: "init",
      options: ["dsn", "environment", "initialScope"],
      dsn: config.dsn,
      environment: "production",
      tags: { platform: "windows-desktop-splash" },
      returnsScope: true,
    });
    assert.match(config.dsn, /^https:\/\/[0-9a-f]{32}@[a-z0-9.-]+\/[0-9]+$/);

    const captured = (value) => (record) =>
      record.call === "captureException" && JSON.stringify(record.value) === JSON.stringify(value);
    const seen = await start.page.evaluate(raiseBoth, {
      thrown: "thrown on the page",
      rejected: "rejected on the page",
    });
    assert.deepEqual(seen, ["error: Uncaught Error: thrown on the page", "unhandledrejection"]);
    await start.report(captured({ error: "Error", message: "thrown on the page" }));
    await start.report(captured({ error: "Error", message: "rejected on the page" }));

    // An error event without an error object reports its message; a rejection
    // with a plain value reports that value.
    await start.page.evaluate(() => {
      dispatchEvent(new ErrorEvent("error", { message: "a message only" }));
      Promise.reject("a plain reason");
    });
    await start.report(captured("a message only"));
    await start.report(captured("a plain reason"));
    assert.equal(start.reports.filter((record) => record.call === "init").length, 1);
  } finally {
    await start.close();
  }
});

const noSdk = !config.integrity && "this build loads no SDK";

test("an SDK that does not match the pinned integrity value does not run", { skip: noSdk }, async () => {
  // The stand-in is served at the SDK's address, but the page carries the
  // deployment's integrity value, which names the real bundle.
  const start = await openStartPage(browser, { variant: "index", sdk: "fake" });
  try {
    assert.ok(start.requests.includes(SDK_URL));
    const seen = await start.page.evaluate(raiseBoth, { thrown: "no SDK", rejected: "no SDK either" });
    assert.deepEqual(seen, ["error: Uncaught Error: no SDK", "unhandledrejection"]);
    assert.equal(await start.page.evaluate(() => typeof window.Sentry), "undefined");
    assert.deepEqual(start.reports, []);
  } finally {
    await start.close();
  }
});

test("a page configured without an integrity value loads no SDK", async () => {
  const start = await openStartPage(browser, { variant: "index-no-sdk", sdk: "fake" });
  try {
    assert.equal(start.requests.includes(SDK_URL), false);
    assert.equal(await start.page.evaluate(() => document.querySelectorAll("script[src]").length), 0);
    assert.equal(await start.page.evaluate(() => typeof window.initSentry), "function");
    assert.deepEqual(start.reports, []);
  } finally {
    await start.close();
  }
});

// The page's behaviour does not depend on the SDK: the same run with the SDK
// loaded, refused by its integrity check, unreachable, and left out.
const sdkCases = [
  { name: "the SDK loaded", variant: "index-fake-sdk", sdk: "fake" },
  { name: "the SDK refused by its integrity check", variant: "index", sdk: "fake", pinned: true },
  { name: "the SDK unreachable", variant: "index", sdk: "blocked" },
  { name: "no SDK in the build", variant: "index-no-sdk", sdk: "blocked" },
];

for (const { name, variant, sdk, pinned } of sdkCases) {
  test(`the page works the same with ${name}`, { skip: pinned && noSdk }, async () => {
    const start = await openStartPage(browser, { query: "?lang=fr", variant, sdk });
    try {
      const view = await start.view();
      assert.deepEqual(
        [view.lang, view.photo, view.headline, view.status, view.percent],
        ["fr", "assets/salon-fr.jpg", COPY.fr.headline, COPY.fr.checking, "0%"],
      );
      const seen = await start.page.evaluate(raiseBoth, { thrown: "boom", rejected: "nope" });
      assert.deepEqual(seen, ["error: Uncaught Error: boom", "unhandledrejection"]);
      await start.pushState("downloading", 1);
      await start.pushProgress(40);
      await start.pushState("ready", 100);
      assert.deepEqual(
        await start.view().then(({ status, percent, bar }) => [status, percent, bar]),
        [COPY.fr.ready, "100%", "100%"],
      );
      await start.run(650);
      assert.deepEqual(await start.handOffs(), [
        { url: handOffAddress("fr"), kind: "replace", at: START + 650 },
      ]);
    } finally {
      await start.close();
    }
  });
}
