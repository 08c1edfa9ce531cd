"""scripts/soak: many level attempts in a row in one process of the sanitizer build, memory
sampled every few seconds; passes only when nothing leaked or broke."""

import argparse
import json
import os
import shlex
import subprocess
import sys
import time

from . import figures, readouts, soak
from .runner import Progress, describe_status

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Far beyond 1000 attempts (a few minutes of game time each), within what the game accepts.
MAX_GAME_SECONDS = 1000000


def parse_args(argv):
    p = argparse.ArgumentParser(prog="scripts/soak", description=__doc__)
    p.add_argument("--game", required=True, help="the brakvale executable (the asan build)")
    p.add_argument("--levels", type=int, default=1000, help="level attempts (default 1000)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--data", help="designer data folder (default: the shipped data/)")
    p.add_argument("--sample-seconds", type=float, default=3.0,
                   help="wall seconds between memory samples (default 3)")
    p.add_argument("--warmup-seconds", type=float, default=180.0,
                   help="wall seconds before memory must be flat (default 180; at most half "
                        "the run)")
    p.add_argument("--out", default=os.path.join(ROOT, "soak"),
                   help="output folder (default: soak/ in the repository)")
    a = p.parse_args(argv)
    if a.levels < 1:
        p.error("--levels must be at least 1")
    return a


def rss_mib(pid):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        return None
    return None


def count_starts(path, state):
    """Start-ups written to the trace so far, reading only what is new."""
    try:
        with open(path, "rb") as f:
            f.seek(state["offset"])
            chunk = f.read()
    except OSError:
        return state["starts"]
    head, _, tail = (state["rest"] + chunk).rpartition(b"\n")
    state["starts"] += head.count(b'"type":"handlers"')
    state["rest"] = tail
    state["offset"] += len(chunk)
    return state["starts"]


def main(argv=None):
    a = parse_args(sys.argv[1:] if argv is None else argv)
    os.makedirs(a.out, exist_ok=True)
    files = {k: os.path.join(a.out, n) for k, n in (
        ("report", "report.json"), ("trace", "trace.jsonl"), ("log", "game.log"),
        ("stderr", "stderr.txt"), ("user", "user"))}
    for k in ("report", "trace", "log"):
        if os.path.exists(files[k]):
            os.remove(files[k])
    cmd = [os.path.abspath(a.game), "--headless", "--autoplay", "--seed", str(a.seed),
           "--stop-after-levels", str(a.levels), "--max-seconds", str(MAX_GAME_SECONDS),
           "--user-dir", files["user"], "--report", files["report"], "--trace", files["trace"],
           "--log", files["log"]]
    if a.data:
        cmd += ["--data", os.path.abspath(a.data)]
    env = dict(os.environ)
    # A small quarantine fills within the warm-up, so that what grows afterwards is the game's.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:quarantine_size_mb=16")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    print(f"soak: {shlex.join(cmd)}", file=sys.stderr)

    samples = []
    progress = Progress(a.levels)
    state = {"offset": 0, "rest": b"", "starts": 0}
    t0 = time.monotonic()
    with open(files["stderr"], "wb") as err:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, env=env)
        while True:
            try:
                proc.wait(timeout=a.sample_seconds)
                break
            except subprocess.TimeoutExpired:
                pass
            m = rss_mib(proc.pid)
            if m is not None:
                samples.append((time.monotonic() - t0, m))
            started = min(count_starts(files["trace"], state), a.levels)
            while progress.done < max(0, started - 1):
                progress.advance()
    wall = time.monotonic() - t0
    if proc.returncode == 0:
        while progress.done < a.levels:
            progress.advance()

    with open(files["stderr"], encoding="utf-8", errors="replace") as f:
        sanitizer = soak.sanitizer_reports(f.read())
    problems = []
    if proc.returncode != 0:
        problems.append(f"the game ended with {describe_status(proc.returncode)}")
    attempts, report_errors, exit_reason = [], None, None
    try:
        report = readouts.load_report(files["report"])
        attempts = report.get("attempts") or []
        report_errors = report.get("errors")
        exit_reason = report.get("exitReason")
    except readouts.ReadError as e:
        problems.append(str(e))
    records = []
    try:
        records = readouts.read_trace(files["trace"])
    except readouts.ReadError as e:
        problems.append(str(e))
    finished = [x for x in attempts if x.get("result") in ("won", "lost")]
    if len(finished) < a.levels:
        problems.append(f"{len(finished)} attempts finished, {a.levels} asked for")
    if sanitizer:
        problems.append(f"{len(sanitizer)} sanitizer lines, first: {sanitizer[0]}")
    logged_errors = readouts.error_lines(records)
    if report_errors or logged_errors:
        problems.append(f"errors logged: report says {report_errors}, trace has "
                        f"{len(logged_errors)} error lines"
                        + (f", first: {logged_errors[0]}" if logged_errors else ""))
    counts = readouts.handler_counts(records)
    handlers_ok, handler_problems, first_diff = soak.handler_check(counts)
    problems += handler_problems
    warmup = min(a.warmup_seconds, wall / 2)
    memory = soak.memory_check(samples, warmup)
    if not memory["ok"]:
        problems.append("memory not flat after the warm-up: "
                        + (memory.get("reason") or
                           f"grew {memory['growthMiB']:.1f} MiB (allowed {memory['allowedMiB']:.1f})"))

    with open(os.path.join(a.out, "memory.png"), "wb") as f:
        f.write(figures.memory(samples, warmup, memory["fit"]))
    summary = {
        "command": cmd, "passed": not problems, "problems": problems,
        "attemptsAsked": a.levels, "attemptsFinished": len(finished),
        "won": sum(1 for x in finished if x["result"] == "won"),
        "lost": sum(1 for x in finished if x["result"] == "lost"),
        "levelsPlayed": {str(l): sum(1 for x in finished if x.get("level") == l) for l in (0, 1, 2)},
        "wallSeconds": wall, "exitReason": exit_reason,
        "gameSeconds": report.get("gameSeconds") if attempts else None,
        "startUps": len(counts), "handlerCountsFirst": counts[0] if counts else None,
        "handlerCountsLater": counts[1] if len(counts) > 1 else None,
        "firstStartUpDifferences": first_diff,
        "sanitizerLines": sanitizer[:20], "errorLines": logged_errors[:20],
        "memory": {k: v for k, v in memory.items() if k != "fit"},
        "warmupSeconds": warmup, "memorySamples": samples,
    }
    with open(os.path.join(a.out, "summary.json"), "w", encoding="utf-8") as f:
        json.dump(summary, f, indent=1)
    m = memory
    print(f"soak: {len(finished)}/{a.levels} attempts in {wall / 60:.1f} wall minutes; "
          f"{len(counts)} start-ups, handler counts {'equal' if handlers_ok else 'NOT equal'}; "
          f"{len(sanitizer)} sanitizer lines; {len(logged_errors)} error lines", file=sys.stderr)
    if m["startMiB"] is not None:
        growth = "n/a" if m["growthMiB"] is None else f"{m['growthMiB']:+.1f}"
        print(f"soak: memory {m['startMiB']:.0f} MiB at start, {m['warmMiB'] or 0:.0f} after the "
              f"warm-up, {m['endMiB']:.0f} at the end (peak {m['peakMiB']:.0f}); trend after the "
              f"warm-up {growth} MiB", file=sys.stderr)
    for p in problems:
        print(f"soak: FAIL: {p}", file=sys.stderr)
    print(f"soak: {'PASSED' if not problems else 'FAILED'}; plot in "
          f"{os.path.join(a.out, 'memory.png')}, figures in summary.json", file=sys.stderr)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
