// Opens the start page in headless Chromium with a fake clock. Every request is
// answered by a route: the configured page and the pictures from ui/assets
// under a stand-in for the built-in origin, the error-reporting SDK blocked or
// replaced by fake-sentry.js, the sign-in page by a small stand-in, and
// everything else refused, so no test reaches the network.
//
// The clock stands still at START while the page's script runs and moves only
// when a test runs it forward. A "navigate" listener records each hand-off with
// its kind and the fake time; by default it also holds the page in place, so a
// test can keep watching it after the hand-off.

import { readFileSync, existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

function setting(name) {
  const value = process.env[name];
  if (value === undefined) {
    throw new Error(`${name} is not set: run these tests through ctest (ctest -L page)`);
  }
  return value;
}

export const config = {
  pagesDir: setting("LUMIVANE_PAGES_DIR"),
  uiDir: setting("LUMIVANE_UI_DIR"),
  chromium: process.env.LUMIVANE_CHROMIUM || "/usr/bin/chromium",
  webDomain: setting("LUMIVANE_WEB_DOMAIN"),
  dsn: setting("LUMIVANE_SENTRY_DSN"),
  integrity: setting("LUMIVANE_SENTRY_SDK_INTEGRITY"),
  builtPage: process.env.LUMIVANE_BUILT_PAGE || "",
};

export const PAGE_ORIGIN = "https://start.lumivane.test";
export const SDK_URL = "https://browser.sentry-cdn.com/8.55.0/bundle.tracing.min.js";
export const START = Date.UTC(2025, 2, 1, 9, 0, 0);

const here = path.dirname(fileURLToPath(import.meta.url));
const fakeSdk = readFileSync(path.join(here, "fake-sentry.js"));

const LAUNCH_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function launch() {
  return chromium.launch({ executablePath: config.chromium, headless: true, args: LAUNCH_ARGS });
}

export function handOffAddress(code) {
  return `https://www.${config.webDomain}/auth?lang=${code}&mode=login`;
}

export function pageText(variant) {
  return readFileSync(path.join(config.pagesDir, `${variant}.html`));
}

const CONTENT_TYPES = { ".jpg": "image/jpeg", ".webp": "image/webp" };

// What the tests read of the page.
function readView() {
  const text = (id) => document.getElementById(id).textContent;
  const salon = document.getElementById("salon");
  return {
    lang: document.documentElement.lang,
    photo: salon.getAttribute("src"),
    eyebrow: text("eyebrow"),
    headline: text("headline"),
    subtitle: text("subtitle"),
    status: text("status"),
    percent: text("percent"),
    bar: document.getElementById("bar").style.width,
  };
}

/**
 * Opens the start page.
 *   query:        the address's query, e.g. "?lang=fr"
 *   variant:      "index" (deployment values), "index-no-sdk" or "index-fake-sdk"
 *   sdk:          "blocked" (the request fails) or "fake" (fake-sentry.js is served)
 *   holdHandOff:  keep the page in place when it hands over (default true)
 *   viewport, reducedMotion: passed to the browser context
 */
export async function openStartPage(browser, options = {}) {
  const {
    query = "",
    variant = "index",
    sdk = "blocked",
    holdHandOff = true,
    viewport = { width: 1280, height: 840 },
    reducedMotion = "no-preference",
  } = options;
  const html = pageText(variant);
  const context = await browser.newContext({ viewport, reducedMotion });
  const page = await context.newPage();
  const requests = [];
  const reports = [];
  const waiters = [];

  await page.exposeBinding("__lumivaneTestReport", (_source, record) => {
    reports.push(record);
    for (const waiter of waiters.splice(0)) {
      if (waiter.match(record)) waiter.resolve(record);
      else waiters.push(waiter);
    }
  });
  await page.addInitScript((hold) => {
    window.__handOffs = [];
    navigation.addEventListener("navigate", (event) => {
      window.__handOffs.push({
        url: event.destination.url,
        kind: event.navigationType,
        at: Date.now(),
      });
      if (hold) event.preventDefault();
    });
  }, holdHandOff);
  await page.clock.install({ time: START - 1000 });
  await page.clock.pauseAt(START);

  await page.route("**/*", async (route) => {
    const address = route.request().url();
    requests.push(address);
    const url = new URL(address);
    if (url.origin === PAGE_ORIGIN) {
      if (url.pathname === "/index.html") {
        return route.fulfill({ status: 200, contentType: "text/html", body: html });
      }
      const file = path.join(config.uiDir, decodeURIComponent(url.pathname));
      const type = CONTENT_TYPES[path.extname(file)];
      if (url.pathname.startsWith("/assets/") && type && existsSync(file)) {
        return route.fulfill({ status: 200, contentType: type, body: readFileSync(file) });
      }
      return route.fulfill({ status: 404, contentType: "text/plain", body: "not found" });
    }
    if (address === SDK_URL) {
      if (sdk === "fake") {
        return route.fulfill({
          status: 200,
          contentType: "application/javascript",
          headers: { "access-control-allow-origin": "*" },
          body: fakeSdk,
        });
      }
      return route.abort("internetdisconnected");
    }
    if (url.origin === `https://www.${config.webDomain}`) {
      return route.fulfill({
        status: 200,
        contentType: "text/html",
        body: "<!DOCTYPE html><title>Sign in</title><p>Sign in</p>",
      });
    }
    return route.abort("blockedbyclient");
  });

  await page.goto(`${PAGE_ORIGIN}/index.html${query}`);

  return {
    page,
    requests,
    reports,
    /** The page's visible state. */
    view: () => page.evaluate(readView),
    /** The hand-offs so far: { url, kind, at }. */
    handOffs: () => page.evaluate(() => window.__handOffs),
    /** Moves the fake clock forward by ms, firing the timers that fall due. */
    run: (ms) => page.clock.runFor(ms),
    /** Calls the page's two functions with any values. */
    state: (state, progress) =>
      page.evaluate(([s, p]) => window.lumivaneUpdateState(s, p), [state, progress]),
    progress: (progress) => page.evaluate((p) => window.lumivaneUpdateProgress(p), progress),
    /** The native side's calls: the exact script texts the update flow evaluates. */
    pushState: (phase, progress) =>
      page.evaluate(
        `if (window.lumivaneUpdateState) { window.lumivaneUpdateState("${phase}", ${progress}); }`,
      ),
    pushProgress: (progress) =>
      page.evaluate(
        `if (window.lumivaneUpdateProgress) { window.lumivaneUpdateProgress(${progress}); }`,
      ),
    /** Resolves with the first report of the fake SDK that matches. */
    report: (match) => {
      const found = reports.find(match);
      if (found) return Promise.resolve(found);
      return new Promise((resolve) => waiters.push({ match, resolve }));
    },
    close: () => context.close(),
  };
}
