#!/usr/bin/env python3
"""Prints the probe plan with which scripts/run-client saves a screenshot of
the start page: once the page has loaded, it is held where it is (the update
flow's reports wait), its photograph has loaded and its animations have ended
and been drawn, the web view is saved to the path given, and the page goes on
as it would have: the held reports reach it in their order.

usage: screenshot-plan.py PNG_PATH
"""

import json
import sys

# Holds the start page: the update flow's reports are kept instead of shown
# and the page's pending timers (the hand-over among them) are cancelled.
# window.lumivaneReleaseStartPage() lets it go on: a "ready" it had shown is
# shown again (so the hand-over is due again), the kept reports follow, and
# without either the page's own fallback "ready" is set again.
HOLD = """
const shown = {state: window.lumivaneUpdateState, progress: window.lumivaneUpdateProgress};
const wasReady = document.getElementById('percent').textContent === '100%';
const kept = [];
window.lumivaneUpdateState = (...args) => kept.push(['state', args]);
window.lumivaneUpdateProgress = (...args) => kept.push(['progress', args]);
const last = setTimeout(() => {}, 0);
for (let id = 0; id <= last; id++) clearTimeout(id);
window.lumivaneReleaseStartPage = () => {
  window.lumivaneUpdateState = shown.state;
  window.lumivaneUpdateProgress = shown.progress;
  if (wasReady) shown.state('ready', 100);
  for (const [kind, args] of kept) shown[kind](...args);
  const readyKept = kept.some(([kind, args]) => kind === 'state' && args[0] === 'ready');
  if (!wasReady && !readyKept) setTimeout(() => shown.state('ready', 100), 20000);
};
return wasReady;
"""

# Waits until the photograph has loaded (or failed), the reveal and rise
# animations have ended and a frame has been drawn after them.
PAINTED = """
const photo = document.getElementById('salon');
if (!photo.complete) {
  await new Promise(r => {
    photo.addEventListener('load', r, {once: true});
    photo.addEventListener('error', r, {once: true});
  });
}
await Promise.all(document.getAnimations().map(a => a.finished));
await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
return document.getElementById('headline').textContent;
"""


def main():
    plan = [
        {"do": "wait_load", "url": "lumivane://localhost/index.html", "timeout_ms": 60000},
        {"do": "eval", "js": HOLD, "save": "held"},
        {"do": "eval", "js": PAINTED, "save": "painted"},
        {"do": "snapshot", "path": sys.argv[1]},
        {"do": "eval", "js": "window.lumivaneReleaseStartPage(); return true;",
         "save": "released"},
    ]
    print(json.dumps(plan))


if __name__ == "__main__":
    main()
