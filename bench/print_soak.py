#!/usr/bin/env python3
"""Print soak: the client's main process memory over many prints.

Runs the client (its test probe, tests/e2e/lumivane_probe) on its start page
under a private Xvfb with a fresh HOME, and has the page print small
documents on GTK's virtual PDF printer, --batch at a time (four at once),
--batches times. After each batch the main process's resident memory is read
from /proc/<pid>/status; the growth per print is the slope of a least-squares
line through the samples after the first --warmup batches. Web processes come
and go with the print windows and are not counted. A benchmark, not a test:
it reports figures and fails only when the client cannot be run or measured.

    bench/print_soak.py [--batches N] [--batch N] [--warmup N] [--wrap CMD] [--build-dir DIR]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "e2e"))

PDF_PRINTER = "Print to File"

BATCH = """
const names = [];
for (let i = 0; i < %d; i++) names.push(i);
const answers = [];
const worker = async () => {
  while (names.length) {
    const i = names.shift();
    answers.push(await window.lumivaneInvoke('print_html', {
      html: '<!doctype html><p>Soak document ' + i + '</p>', printer: %s, a4: i %% 2 === 0
    }).then(() => 'ok', e => String(e)));
  }
};
await Promise.all([worker(), worker(), worker(), worker()]);
return answers.filter(a => a === 'ok').length;
"""


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--batches", type=int, default=15, help="measured batches")
    parser.add_argument("--batch", type=int, default=20, help="prints per batch")
    parser.add_argument("--warmup", type=int, default=3, help="batches before the first sample")
    parser.add_argument("--wrap", default="", help="a command to run the client under"
                        " (for instance heaptrack), split at blanks")
    parser.add_argument("--build-dir", type=Path,
                        default=Path(os.environ.get("LUMIVANE_BUILD_DIR", SOURCE / "build")))
    return parser.parse_args()


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def slope(points):
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    covariance = sum((x - mean_x) * (y - mean_y) for x, y in points)
    variance = sum((x - mean_x) ** 2 for x, _ in points)
    return covariance / variance


def main():
    args = parse_args()
    os.environ["LUMIVANE_BUILD_DIR"] = str(args.build_dir)
    os.environ.setdefault("LUMIVANE_SOURCE_DIR", str(SOURCE))
    from harness import Display, Home, test_client
    from print_case import OPEN_START_PAGE
    from harness import eval_step

    total = args.warmup + args.batches
    plan = list(OPEN_START_PAGE)
    for b in range(total):
        plan.append(eval_step(BATCH % (args.batch, json.dumps(PDF_PRINTER)), f"batch_{b}"))
    plan.append({"do": "wait_file", "path": "@DONE@"})
    plan.append({"do": "exit"})

    home = Home(None)
    documents = home.path / "Documents"
    documents.mkdir()
    (home.path / "config" / "user-dirs.dirs").write_text('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    work = Path(tempfile.mkdtemp(prefix="lumivane-soak-", dir=home.path))
    done = work / "measured"
    (work / "plan.json").write_text(json.dumps(plan).replace("@DONE@", str(done)))
    out = work / "out.json"
    samples = []
    try:
        with Display() as display:
            env = home.env(display)
            env.update({"LUMIVANE_PROBE_PLAN": str(work / "plan.json"),
                        "LUMIVANE_PROBE_OUT": str(out), "LC_ALL": "C.UTF-8", "LANGUAGE": "",
                        "CUPS_SERVER": str(work / "no-cups.sock")})
            process = subprocess.Popen([*args.wrap.split(), str(test_client().probe)], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            seen = 0
            deadline = time.monotonic() + 60 + total * args.batch * 5
            while process.poll() is None and seen < total and time.monotonic() < deadline:
                time.sleep(0.2)
                try:
                    results = json.loads(out.read_text())
                except (OSError, ValueError):
                    continue
                while f"batch_{seen}" in results:
                    printed = results[f"batch_{seen}"]
                    if printed != args.batch:
                        raise RuntimeError(f"batch {seen}: {printed} of {args.batch} printed")
                    kib = rss_kib(process.pid)
                    prints = (seen + 1) * args.batch
                    print(f"after {prints:4d} prints: main process RSS {kib / 1024:7.1f} MiB",
                          flush=True)
                    if seen >= args.warmup:
                        samples.append((prints, kib))
                    seen += 1
            done.write_text("")
            process.wait(timeout=60)
            if seen < total:
                raise RuntimeError(f"only {seen} of {total} batches ran:\n{process.stderr.read()[-3000:]}")
    finally:
        home.cleanup()
    per_print = slope(samples)
    measured = samples[-1][0] - samples[0][0]
    print(f"growth of the main process over {measured} prints: {per_print:.2f} KiB per print")
    return 0


if __name__ == "__main__":
    sys.exit(main())
