"""scripts/balance: seeded autoplay attempts of every level, aggregated into balance/index.html
and balance/summary.json."""

import argparse
import datetime
import json
import os
import shutil
import sys
import time

from . import aggregate, figures, ground_plan, page, readouts, runner

LEVELS = (0, 1, 2)
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def parse_args(argv):
    p = argparse.ArgumentParser(prog="scripts/balance", description=__doc__)
    p.add_argument("--runs", type=int, default=50, help="attempts per level (default 50)")
    p.add_argument("--data", help="designer data folder (default: the shipped data/)")
    p.add_argument("--compare", metavar="OTHER_DATA_DIR",
                   help="also run this data folder on the same seeds and compare")
    p.add_argument("--levels", default=",".join(map(str, LEVELS)),
                   help="levels to run, comma separated (default 0,1,2)")
    p.add_argument("--first-seed", type=int, default=1, help="seeds run from here (default 1)")
    p.add_argument("--jobs", type=int, default=0, help="processes at once (default: cores)")
    p.add_argument("--out", default=os.path.join(ROOT, "balance"),
                   help="output folder (default: balance/ in the repository)")
    p.add_argument("--game", required=True, help="the brakvale executable")
    p.add_argument("--timeout", type=float, default=600.0,
                   help="wall seconds before a run counts as hung (default 600)")
    a = p.parse_args(argv)
    if a.runs < 1:
        p.error("--runs must be at least 1")
    try:
        a.levels = [int(x) for x in a.levels.split(",") if x.strip()]
    except ValueError:
        p.error("--levels takes level numbers separated by commas")
    for d in filter(None, (a.data, a.compare)):
        if not os.path.isdir(d):
            p.error(f"data folder {d} not found")
    return a


def collect(outcomes):
    """Attempts per (side, level) from the runs that worked; failures as text lines."""
    attempts, failures, failed = {}, [], {}
    for o in outcomes:
        key = (o.job.side, o.job.level)
        attempts.setdefault(key, [])
        if o.failure is None:
            try:
                attempts[key].append(readouts.read_attempt(o.report, o.trace, o.job.level, o.job.seed))
                continue
            except readouts.ReadError as e:
                o.failure = str(e)
        failed[key] = failed.get(key, 0) + 1
        failures.append(f"level {o.job.level} seed {o.job.seed} [{o.job.side}]: {o.failure}: "
                        + " ".join(o.command))
    return attempts, failures, failed


def main(argv=None):
    a = parse_args(sys.argv[1:] if argv is None else argv)
    base_dir = os.path.abspath(a.data or os.path.join(ROOT, "data"))
    sides = [("base", base_dir)]
    if a.compare:
        sides.append(("other", os.path.abspath(a.compare)))
    seeds = list(range(a.first_seed, a.first_seed + a.runs))
    specs = [runner.RunSpec(side, d, level, seed)
             for side, d in sides for level in a.levels for seed in seeds]

    os.makedirs(a.out, exist_ok=True)
    runs_dir = os.path.join(a.out, "runs")
    shutil.rmtree(runs_dir, ignore_errors=True)
    jobs = a.jobs or os.cpu_count() or 1
    print(f"balance: {len(specs)} runs, {jobs} at a time", file=sys.stderr)
    t0 = time.monotonic()
    outcomes = runner.run_all(os.path.abspath(a.game), specs, runs_dir, jobs=jobs, timeout=a.timeout)
    wall = time.monotonic() - t0

    attempts, failures, failed = collect(outcomes)
    labels = {"base": base_dir, "other": a.compare and os.path.abspath(a.compare)}
    summary = {"runsPerLevel": a.runs, "seeds": [seeds[0], seeds[-1]], "wallSeconds": wall,
               "failures": failures, "sides": {}}
    for side, d in sides:
        summary["sides"][side] = {"data": d, "levels": {
            str(l): aggregate.level_summary(l, attempts.get((side, l), []), failed.get((side, l), 0))
            for l in a.levels}}
    if a.compare:
        summary["comparison"] = {
            str(l): aggregate.compare_level(attempts.get(("base", l), []), attempts.get(("other", l), []))
            for l in a.levels}

    def side_summaries(side):
        return {l: summary["sides"][side]["levels"][str(l)] for l in a.levels}

    named = [(f"{side}: {os.path.basename(labels[side].rstrip('/'))}", side) for side, _ in sides]
    overview = figures.win_rates(a.levels, [(n, side_summaries(s)) for n, s in named])
    level_pages = []
    for l in a.levels:
        per_side = [(n, summary["sides"][s]["levels"][str(l)]) for n, s in named]
        per_side_attempts = [(n, attempts.get((s, l), [])) for n, s in named]
        figs = [("Length of won and lost attempts", figures.attempt_lengths(per_side_attempts)),
                ("Townspeople lost", figures.neutrals_lost(per_side)),
                ("Enemy types that caused the deaths", figures.death_causes(per_side)),
                ("Wave at which attempts were lost", figures.lost_at_wave(per_side))]
        try:
            plan = ground_plan.load(base_dir, l)
            figs.append((f"Where townspeople were seized ({plan.template})",
                         figures.death_heat_map(plan, per_side)))
        except ground_plan.PlanError as e:
            print(f"balance: no heat map for level {l}: {e}", file=sys.stderr)
        table = "".join((f"<h3>{page.html.escape(n)}</h3>" if len(per_side) > 1 else "")
                        + page.level_table(s) for n, s in per_side)
        level_pages.append({"level": l, "table": table, "figures": figs,
                            "comparison": summary.get("comparison", {}).get(str(l))})

    meta = [("generated", datetime.datetime.now().strftime("%Y-%m-%d %H:%M")),
            ("game", os.path.abspath(a.game)),
            ("data", base_dir)] + ([("compared with", labels["other"])] if a.compare else []) + [
            ("runs per level", f"{a.runs} (seeds {seeds[0]}–{seeds[-1]}, autoplay, one attempt each)"),
            ("wall time", f"{wall:.1f} s, {jobs} processes at once")]
    page.write(os.path.join(a.out, "index.html"), "Brakvale balance report", meta, overview,
               level_pages, failures)
    with open(os.path.join(a.out, "summary.json"), "w", encoding="utf-8") as f:
        json.dump(summary, f, indent=1)
    print(f"balance: wrote {os.path.join(a.out, 'index.html')} and summary.json "
          f"({len(failures)} failed runs) in {wall:.1f} s", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
