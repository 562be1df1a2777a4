#!/usr/bin/env python3
"""Start-up benchmark: the client against a bare GTK + WebKitGTK program.

For each program, from exec to the first finished load of its start page, and
the resident memory of its whole process tree at that moment (the program and
the WebKit network and web processes it started): RSS and PSS summed from
/proc/<pid>/smaps_rollup. Both run side by side in one session under a private
Xvfb, alternating, each start with a fresh HOME; a warm-up start of each comes
first and is not counted. Prints every start, the medians and their ratio.

The memory at the first finished load depends on whether the page's first
frame was drawn before its load ended, which varies from start to start by
about 50 MB (the web process's drawing buffers and compiled shaders and the
main process's copy of the frame). So the tree's memory is also taken a short
while later (--settle-ms), when every start has drawn its page, and printed
beside it; the start page is still shown then.

The client measured is the program users run (the build's `lumivane`), as it
is. Both programs are timed by the same GTK module (bench/first_load_module),
loaded through GTK_MODULES, which saves the CLOCK_MONOTONIC time of the first
finished load of any web view. With --probe the client's test probe
(tests/e2e/lumivane_probe, which the end-to-end tests run) is measured too, in
the same alternation, to show that it stands for the program. A benchmark, not
a test: it reports figures and fails only when a program cannot be run or
measured.

    bench/startup.py [--runs N] [--warmup N] [--probe] [--build-dir DIR]
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]

LANGUAGE = "1033"  # the start page in English: index.html?lang=en
START_PATH = "index.html?lang=en"
LOAD_LIMIT_S = 60


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="counted starts of each program")
    parser.add_argument("--warmup", type=int, default=1, help="uncounted starts of each first")
    parser.add_argument("--settle-ms", type=int, default=300,
                        help="when the second memory figure is taken, after the first load")
    parser.add_argument("--probe", action="store_true",
                        help="measure the client's test probe as well")
    parser.add_argument("--build-dir", type=Path,
                        default=Path(os.environ.get("LUMIVANE_BUILD_DIR", SOURCE / "build")))
    return parser.parse_args()


def process_table():
    """pid -> (parent pid, name) for every process now alive."""
    table = {}
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            stat = Path(entry.path, "stat").read_text()
            cmdline = Path(entry.path, "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        # "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        fields = stat[stat.rindex(")") + 2:].split()
        name = Path(cmdline).name if cmdline else stat[stat.index("(") + 1:stat.rindex(")")]
        table[int(entry.name)] = (int(fields[1]), name)
    return table


def tree_of(root):
    """The pid `root` and all its descendants, with their names."""
    table = process_table()
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        if pid in table:
            found.append((pid, table[pid][1]))
        todo.extend(children.get(pid, []))
    return found


def rollup(pid):
    """(RSS, PSS) of one process in kB, from smaps_rollup."""
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("Rss", "Pss"):
            values[key] = int(rest.split()[0])
    return values["Rss"], values["Pss"]


def memory_of_tree(root):
    processes = []
    for pid, name in tree_of(root):
        try:
            rss, pss = rollup(pid)
        except (OSError, KeyError):
            continue  # gone meanwhile, or a kernel thread without maps
        processes.append({"pid": pid, "name": name, "rss_kb": rss, "pss_kb": pss})
    return processes


def wait_for_result(path, process):
    """Waits for the program to save its first finished load; None if it ended first."""
    deadline = time.monotonic() + LOAD_LIMIT_S
    while time.monotonic() < deadline:
        if path.exists():
            results = json.loads(path.read_text())
            if "first_finished_us" in results:
                return results
        if process.poll() is not None:
            return None
        time.sleep(0.002)
    return None


def end_group(process):
    """Ends the program and every process it started (its own process group)."""
    for sig, wait_s in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout=wait_s)
        except subprocess.TimeoutExpired:
            continue
        # The WebKit helpers see their parent go and end; wait until none is left.
        deadline = time.monotonic() + wait_s
        while time.monotonic() < deadline:
            try:
                os.killpg(process.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.01)
    process.wait()


def start_once(command, env, out_path, log_path, settle_s):
    out_path.unlink(missing_ok=True)
    with open(log_path, "wb") as log:
        started_us = time.monotonic_ns() // 1000
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
    try:
        results = wait_for_result(out_path, process)
        if results is not None:
            processes = memory_of_tree(process.pid)
            time.sleep(settle_s)
            settled = memory_of_tree(process.pid)
    finally:
        end_group(process)
    if results is None:
        output = log_path.read_text(errors="replace")
        raise RuntimeError(f"{command[0]} showed no finished load (exit {process.returncode}):\n"
                           f"{output[-2000:]}")
    return {
        "load_ms": (results["first_finished_us"] - started_us) / 1000,
        "gtk_init_ms": (results["gtk_init_us"] - started_us) / 1000,
        "load_started_ms": (results["first_started_us"] - started_us) / 1000,
        "uri": results.get("first_finished_uri", ""),
        "rss_kb": sum(p["rss_kb"] for p in processes),
        "pss_kb": sum(p["pss_kb"] for p in processes),
        "processes": processes,
        "settled_rss_kb": sum(p["rss_kb"] for p in settled),
        "settled_pss_kb": sum(p["pss_kb"] for p in settled),
    }


class Program:
    def __init__(self, label, make_command, stopwatch):
        self.label = label
        self.make_command = make_command
        self.stopwatch = stopwatch
        self.runs = []

    def start(self, display, harness, settle_s):
        home = harness.Home(LANGUAGE)
        try:
            work = Path(tempfile.mkdtemp(prefix="bench-", dir=home.path))
            out_path = work / "out.json"
            env = home.env(display)
            command, extra = self.make_command(work)
            env.update(extra)
            env["GTK_MODULES"] = str(self.stopwatch)
            env["LUMIVANE_BENCH_OUT"] = str(out_path)
            return start_once(command, env, out_path, work / "output.txt", settle_s)
        finally:
            home.cleanup()


def stopwatch_of(build):
    return build / "bench" / "libfirst_load_module.so"


def client_program(build):
    client = build / "lumivane"

    def make(work):
        return [str(client)], {}

    return Program("lumivane", make, stopwatch_of(build)), client


def probe_program(build):
    probe = build / "tests" / "e2e" / "lumivane_probe"

    def make(work):
        plan = work / "plan.json"
        plan.write_text("[]")  # no steps: the probe follows no plan
        return [str(probe)], {"LUMIVANE_PROBE_PLAN": str(plan),
                              "LUMIVANE_PROBE_OUT": str(work / "probe.json")}

    return Program("lumivane probe", make, stopwatch_of(build)), probe


def bare_program(build):
    bare = build / "bench" / "bare_webkit"
    # The same page: the configured HTML of the build, the images from ui/.
    folders = [build / "generated" / "ui", SOURCE / "ui"]

    def make(work):
        return [str(bare), START_PATH, *map(str, folders)], {}

    return Program("bare WebKitGTK", make, stopwatch_of(build)), bare


def median(values):
    return statistics.median(values) if values else float("nan")


def summarise(program):
    return {
        "load_ms": median([r["load_ms"] for r in program.runs]),
        "gtk_init_ms": median([r["gtk_init_ms"] for r in program.runs]),
        "load_started_ms": median([r["load_started_ms"] for r in program.runs]),
        "rss_mb": median([r["rss_kb"] for r in program.runs]) / 1024,
        "pss_mb": median([r["pss_kb"] for r in program.runs]) / 1024,
        "settled_rss_mb": median([r["settled_rss_kb"] for r in program.runs]) / 1024,
        "settled_pss_mb": median([r["settled_pss_kb"] for r in program.runs]) / 1024,
    }


def per_process(program):
    """Median PSS and RSS (MB) per process name over the counted starts."""
    names = {}
    for run in program.runs:
        seen = {}
        for p in run["processes"]:
            rss, pss = seen.get(p["name"], (0, 0))
            seen[p["name"]] = (rss + p["rss_kb"], pss + p["pss_kb"])
        for name, values in seen.items():
            names.setdefault(name, []).append(values)
    return {name: (median([v[0] for v in values]) / 1024, median([v[1] for v in values]) / 1024)
            for name, values in names.items()}


def main():
    args = parse_args()
    os.environ["LUMIVANE_BUILD_DIR"] = str(args.build_dir)
    sys.path.insert(0, str(SOURCE / "tests" / "e2e"))
    import harness  # noqa: E402  (Display and Home: the private Xvfb and HOME)

    made = [client_program(args.build_dir)]
    if args.probe:
        made.append(probe_program(args.build_dir))
    made.append(bare_program(args.build_dir))
    for path in [path for _, path in made] + [stopwatch_of(args.build_dir)]:
        if not path.exists():
            sys.exit(f"startup: {path} is not built (cmake --build {args.build_dir})")

    programs = [program for program, _ in made]
    settle_s = args.settle_ms / 1000
    load_before = Path("/proc/loadavg").read_text().split()[:3]
    with harness.Display() as display:
        for _ in range(args.warmup):
            for program in programs:
                program.start(display, harness, settle_s)
        for _ in range(args.runs):
            for program in programs:
                program.runs.append(program.start(display, harness, settle_s))

    print(f"Start-up: exec to the start page's first finished load, and the process tree's "
          f"memory then")
    print(f"({args.runs} starts each, alternating, after {args.warmup} warm-up start(s) each; "
          f"private Xvfb; fresh HOME per start)")
    load_after = Path("/proc/loadavg").read_text().split()[:3]
    print(f"(load average {' '.join(load_before)} before, {' '.join(load_after)} after, "
          f"on {os.cpu_count()} CPUs: figures from a busy machine run high)")
    print()
    for program in programs:
        loads = ", ".join(f"{r['load_ms']:.0f}" for r in program.runs)
        psses = ", ".join(f"{r['pss_kb'] / 1024:.0f}" for r in program.runs)
        rsses = ", ".join(f"{r['rss_kb'] / 1024:.0f}" for r in program.runs)
        print(f"  {program.label:<16} load ms: {loads}")
        print(f"  {'':<16} RSS MB: {rsses}   PSS MB: {psses}")
        print(f"  {'':<16} page: {program.runs[0]['uri'] if program.runs else ''}")
    print()
    later = f"+{args.settle_ms} ms"
    print(f"  {'':<22}{'':>12}{'at the first load':>28}{later:>28}")
    print(f"  {'median':<22}{'first load':>12}{'RSS (tree)':>14}{'PSS (tree)':>14}"
          f"{'RSS (tree)':>14}{'PSS (tree)':>14}")
    keys = ("rss_mb", "pss_mb", "settled_rss_mb", "settled_pss_mb")
    summaries = [summarise(p) for p in programs]
    for program, s in zip(programs, summaries):
        print(f"  {program.label:<22}{s['load_ms']:>9.0f} ms"
              + "".join(f"{s[key]:>11.1f} MB" for key in keys))
    base = summaries[-1]
    for program, ours in zip(programs[:-1], summaries[:-1]):
        label = f"ratio {program.label.split()[-1]} / bare"
        print(f"  {label:<22}{ours['load_ms'] / base['load_ms']:>12.2f}"
              + "".join(f"{ours[key] / base[key]:>14.2f}" for key in keys))
    print()
    print("  first load in steps, median ms from exec: GTK initialised, the load started, "
          "the load finished")
    for program, s in zip(programs, summaries):
        print(f"    {program.label:<16} {s['gtk_init_ms']:6.0f} {s['load_started_ms']:6.0f} "
              f"{s['load_ms']:6.0f}")
    print()
    print("  per process, median RSS / PSS MB:")
    for program in programs:
        parts = ", ".join(f"{name} {rss:.0f} / {pss:.0f}"
                          for name, (rss, pss) in sorted(per_process(program).items()))
        print(f"    {program.label:<16} {parts}")


if __name__ == "__main__":
    main()
