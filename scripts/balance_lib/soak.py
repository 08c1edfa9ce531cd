"""What a soak run must show: no sanitizer report, no logged error, the same handler counts at
every start-up, memory flat after the warm-up. Pure checks on what the run left behind, so
they can be tested on hand-made inputs."""

import re

from . import stats

SANITIZER_LINE = re.compile(
    r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: \w+Sanitizer")


def sanitizer_reports(stderr_text):
    """The lines of standard error in which a sanitizer reports a fault."""
    return [l for l in stderr_text.splitlines() if SANITIZER_LINE.search(l)]


def handler_check(counts):
    """Handler counts of every start-up (a list of {event: count}). The first start-up may hold
    one-time subscribers of the process that later ones do not; from the second on every
    start-up must match the second exactly, and none may hold more than the first (a leak).
    Returns (ok, problems, first_differences)."""
    problems = []
    if not counts:
        return (False, ["no handlers record in the trace"], {})
    first = counts[0]
    reference = counts[1] if len(counts) > 1 else first
    first_diff = {k: [first.get(k), reference.get(k)] for k in sorted(set(first) | set(reference))
                  if first.get(k) != reference.get(k)}
    for k, v in first_diff.items():
        if v[0] is None or v[1] is None or v[1] > v[0]:
            problems.append(f"start-up 2: {k} has {v[1]} handlers, start-up 1 had {v[0]}")
    for i, c in enumerate(counts[2:], start=3):
        if c != reference:
            changed = {k: [reference.get(k), c.get(k)] for k in sorted(set(c) | set(reference))
                       if c.get(k) != reference.get(k)}
            problems.append(f"start-up {i}: handler counts differ from start-up 2: {changed}")
            if len(problems) >= 10:
                problems.append("(further start-ups not listed)")
                break
    return (not problems, problems, first_diff)


def memory_check(samples, warmup_seconds, tolerance_fraction=0.05, tolerance_mib=16.0):
    """Samples are (wall seconds, MiB). After the warm-up the trend over the rest of the run
    must stay within the larger of `tolerance_fraction` of the memory at the end of the warm-up
    and `tolerance_mib`. Returns a dict with ok, start/end/peak, the trend and its growth."""
    after = [s for s in samples if s[0] >= warmup_seconds]
    result = {
        "ok": False,
        "samples": len(samples),
        "startMiB": samples[0][1] if samples else None,
        "warmMiB": after[0][1] if after else None,
        "endMiB": samples[-1][1] if samples else None,
        "peakMiB": max(s[1] for s in samples) if samples else None,
        "slopeMiBPerMinute": None,
        "growthMiB": None,
        "allowedMiB": None,
        "fit": None,
    }
    fit = stats.linear_fit([s[0] for s in after], [s[1] for s in after])
    if fit is None:
        result["reason"] = "too few samples after the warm-up"
        return result
    slope, intercept = fit
    growth = slope * (after[-1][0] - after[0][0])
    allowed = max(tolerance_fraction * after[0][1], tolerance_mib)
    result.update(ok=growth <= allowed, slopeMiBPerMinute=slope * 60, growthMiB=growth,
                  allowedMiB=allowed, fit=[slope, intercept])
    return result
