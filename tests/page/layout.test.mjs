// The document's make-up and its styling decisions, in a wide window, a narrow
// one and with reduced motion preferred.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { SDK_URL, config, launch, openStartPage, pageText } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

test("the document as stored: CRLF line ends, default language pt and photograph pt", () => {
  const text = pageText("index").toString("utf8");
  assert.equal(text.split("\r\n").length - 1, text.split("\n").length - 1, "every line ends in CRLF");
  assert.match(text, /^<!DOCTYPE html>\r\n<html lang="pt">\r\n/);
  assert.match(text, /<img id="salon" class="salon" src="assets\/salon-pt.jpg" alt="">/);
});

test("the document's head and body elements", async () => {
  const start = await openStartPage(browser);
  try {
    const shape = await start.page.evaluate(() => {
      const describe = (element) => {
        const description = { tag: element.localName };
        if (element.id) description.id = element.id;
        if (element.className) description.class = element.className;
        if (element.localName !== "script") description.children = [...element.children].map(describe);
        return description;
      };
      const meta = (selector, name) => document.querySelector(selector)?.getAttribute(name);
      return {
        doctype: document.doctype?.name,
        charset: document.characterSet,
        charsetMeta: meta("meta[charset]", "charset"),
        viewport: meta('meta[name="viewport"]', "content"),
        title: document.title,
        head: [...document.head.children].map((element) => element.localName),
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy" i]') !== null,
        body: [...document.body.children].map(describe),
        live: meta("section.content", "aria-live"),
        salonAlt: meta("#salon", "alt"),
        logo: { src: meta(".logo", "src"), alt: meta(".logo", "alt") },
        logoSize: ((logo) => [logo.naturalWidth, logo.naturalHeight])(document.querySelector(".logo")),
        percent: document.getElementById("percent").textContent,
      };
    });
    assert.deepEqual(shape, {
      doctype: "html",
      charset: "UTF-8",
      charsetMeta: "UTF-8",
      viewport: "width=device-width, initial-scale=1.0",
      title: "Lumivane",
      head: ["meta", "meta", "title", "style"],
      policy: false,
      body: [
        {
          tag: "main",
          children: [
            { tag: "img", id: "salon", class: "salon", children: [] },
            { tag: "div", class: "shade", children: [] },
            { tag: "div", class: "glow", children: [] },
            {
              tag: "section",
              class: "content",
              children: [
                { tag: "img", class: "logo", children: [] },
                { tag: "p", id: "eyebrow", class: "eyebrow", children: [] },
                { tag: "h1", id: "headline", children: [] },
                { tag: "p", id: "subtitle", class: "subtitle", children: [] },
                {
                  tag: "div",
                  class: "status",
                  children: [
                    {
                      tag: "div",
                      class: "status-row",
                      children: [
                        { tag: "span", id: "status", children: [] },
                        { tag: "span", id: "percent", children: [] },
                      ],
                    },
                    {
                      tag: "div",
                      class: "track",
                      children: [{ tag: "div", id: "bar", class: "bar", children: [] }],
                    },
                  ],
                },
              ],
            },
          ],
        },
        // The SDK loader (when the build pins an SDK), the error forwarding, the page logic.
        ...(config.integrity ? [{ tag: "script" }] : []),
        { tag: "script" },
        { tag: "script" },
      ],
      live: "polite",
      salonAlt: "",
      logo: { src: "assets/lumivane-logo.webp", alt: "Lumivane" },
      logoSize: [440, 135],
      percent: "0%",
    });
    if (!config.integrity) return;
    const loader = await start.page.evaluate(() => {
      const script = document.scripts[0];
      return {
        src: script.src,
        async: script.async,
        crossOrigin: script.getAttribute("crossorigin"),
        integrity: script.integrity,
        onload: script.getAttribute("onload"),
      };
    });
    assert.deepEqual(loader, {
      src: SDK_URL,
      async: true,
      crossOrigin: "anonymous",
      integrity: config.integrity,
      onload: "initSentry()",
    });
  } finally {
    await start.close();
  }
});

// Reads the computed styles the styling decisions produce, and whether the bar
// eases or jumps: a width read at once after a report is the old width while a
// transition runs.
function readStyles() {
  const style = (selector) => getComputedStyle(document.querySelector(selector));
  window.lumivaneUpdateProgress(50);
  const barNow = parseFloat(style(".bar").width) / parseFloat(style(".track").width);
  return {
    content: { width: style(".content").width, marginLeft: style(".content").marginLeft },
    logo: style(".logo").width,
    shade: style(".shade").backgroundImage,
    salonAnimation: style(".salon").animationName,
    contentAnimation: style(".content").animationName,
    barTransition: style(".bar").transitionProperty,
    barNow,
  };
}

const WIDE_SHADE =
  "linear-gradient(to right, rgba(27, 24, 25, 0.94) 0%, rgba(27, 24, 25, 0.84) 31%, " +
  "rgba(27, 24, 25, 0.28) 63%, rgba(27, 24, 25, 0.08) 100%)";
const NARROW_SHADE = "linear-gradient(to right, rgba(27, 24, 25, 0.92), rgba(27, 24, 25, 0.55))";

const layoutCases = [
  {
    name: "a wide window",
    options: { viewport: { width: 1280, height: 840 } },
    // min(570px, 48vw), clamp(42px, 7vw, 112px), min(310px, 27vw)
    expected: { content: { width: "570px", marginLeft: "89.6px" }, logo: "310px", shade: WIDE_SHADE },
    motion: true,
  },
  {
    name: "a window 1000px wide",
    options: { viewport: { width: 1000, height: 700 } },
    expected: { content: { width: "480px", marginLeft: "70px" }, logo: "270px", shade: WIDE_SHADE },
    motion: true,
  },
  {
    name: "a window 900px wide",
    options: { viewport: { width: 900, height: 700 } },
    // min(620px, calc(100vw - 72px)), 42px, 260px
    expected: { content: { width: "620px", marginLeft: "42px" }, logo: "260px", shade: NARROW_SHADE },
    motion: true,
  },
  {
    name: "a window 600px wide",
    options: { viewport: { width: 600, height: 700 } },
    expected: { content: { width: "528px", marginLeft: "42px" }, logo: "260px", shade: NARROW_SHADE },
    motion: true,
  },
  {
    name: "reduced motion preferred",
    options: { viewport: { width: 1280, height: 840 }, reducedMotion: "reduce" },
    expected: { content: { width: "570px", marginLeft: "89.6px" }, logo: "310px", shade: WIDE_SHADE },
    motion: false,
  },
];

for (const { name, options, expected, motion } of layoutCases) {
  test(`layout in ${name}`, async () => {
    const start = await openStartPage(browser, options);
    try {
      const styles = await start.page.evaluate(readStyles);
      assert.deepEqual(
        { content: styles.content, logo: styles.logo, shade: styles.shade },
        expected,
      );
      assert.deepEqual(
        {
          salon: styles.salonAnimation,
          content: styles.contentAnimation,
          bar: styles.barTransition,
          barNow: styles.barNow,
        },
        motion
          ? { salon: "reveal", content: "rise", bar: "width", barNow: 0 }
          : { salon: "none", content: "none", bar: "none", barNow: 0.5 },
      );
    } finally {
      await start.close();
    }
  });
}

test("capitals for the eyebrow line, tabular figures for the percentage, no scrolling", async () => {
  const start = await openStartPage(browser, { query: "?lang=es" });
  try {
    const shown = await start.page.evaluate(() => ({
      eyebrow: document.getElementById("eyebrow").innerText,
      figures: getComputedStyle(document.getElementById("percent")).fontVariantNumeric,
      scrolls: ((root) => root.scrollHeight > innerHeight || root.scrollWidth > innerWidth)(
        document.documentElement,
      ),
    }));
    assert.deepEqual(shown, {
      eyebrow: "TU SALÓN SIGUE AVANZANDO",
      figures: "tabular-nums",
      scrolls: false,
    });
  } finally {
    await start.close();
  }
});

const notBuilt = !existsSync(config.builtPage) && "this build embeds no configured page";

test("the page the program embeds is this configured page", { skip: notBuilt }, () => {
  assert.ok(readFileSync(config.builtPage).equals(pageText("index")));
});
