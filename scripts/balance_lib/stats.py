"""Small statistics for a few dozen runs: intervals that stay honest at 0 % and 100 %."""

import math
import random

Z95 = 1.959963984540054


def wilson(successes, n, z=Z95):
    """Wilson score interval of a proportion: (low, high). (0, 1) when there are no trials."""
    if n <= 0:
        return (0.0, 1.0)
    p = successes / n
    denom = 1 + z * z / n
    centre = (p + z * z / (2 * n)) / denom
    half = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denom
    # At 0 % and 100 % the bound is exact; rounding must not move it inside.
    low = 0.0 if successes <= 0 else max(0.0, centre - half)
    high = 1.0 if successes >= n else min(1.0, centre + half)
    return (low, high)


def proportion_difference(k_base, n_base, k_other, n_other, z=Z95):
    """Difference other − base of two proportions with Newcombe's interval built from the two
    Wilson intervals. Returns (difference, low, high); None when either side has no trials."""
    if n_base <= 0 or n_other <= 0:
        return None
    p_b, p_o = k_base / n_base, k_other / n_other
    l_b, u_b = wilson(k_base, n_base, z)
    l_o, u_o = wilson(k_other, n_other, z)
    d = p_o - p_b
    low = d - math.sqrt((p_o - l_o) ** 2 + (u_b - p_b) ** 2)
    high = d + math.sqrt((u_o - p_o) ** 2 + (p_b - l_b) ** 2)
    return (d, low, high)


def bootstrap_difference(base, other, statistic, resamples=2000, seed=1):
    """Difference statistic(other) − statistic(base) of two samples of runs, with a 95 %
    percentile bootstrap interval (runs resampled with replacement; a fixed seed, so the same
    runs give the same answer). Resamples whose statistic is undefined (None) are dropped.
    Returns (difference, low, high), or None when the statistic is undefined on either side."""
    b0, o0 = statistic(base), statistic(other)
    if b0 is None or o0 is None or not base or not other:
        return None
    rng = random.Random(seed)
    diffs = []
    for _ in range(resamples):
        b = statistic([base[rng.randrange(len(base))] for _ in base])
        o = statistic([other[rng.randrange(len(other))] for _ in other])
        if b is not None and o is not None:
            diffs.append(o - b)
    if not diffs:
        return None
    diffs.sort()
    low = diffs[int(0.025 * (len(diffs) - 1))]
    high = diffs[int(math.ceil(0.975 * (len(diffs) - 1)))]
    return (o0 - b0, low, high)


def beyond_noise(interval):
    """True when a difference interval (d, low, high) leaves out zero."""
    return interval is not None and (interval[1] > 0 or interval[2] < 0)


def describe(values):
    """n, mean, median, 10th and 90th percentile of a list of numbers (None when empty)."""
    if not values:
        return {"n": 0, "mean": None, "median": None, "p10": None, "p90": None}
    s = sorted(values)
    return {
        "n": len(s),
        "mean": sum(s) / len(s),
        "median": quantile(s, 0.5),
        "p10": quantile(s, 0.1),
        "p90": quantile(s, 0.9),
    }


def quantile(sorted_values, q):
    """Linear interpolation between the closest ranks."""
    if not sorted_values:
        return None
    pos = q * (len(sorted_values) - 1)
    lo = int(math.floor(pos))
    hi = min(lo + 1, len(sorted_values) - 1)
    return sorted_values[lo] + (sorted_values[hi] - sorted_values[lo]) * (pos - lo)


def linear_fit(xs, ys):
    """Least-squares slope and intercept; None with fewer than two distinct x."""
    n = len(xs)
    if n < 2:
        return None
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    if sxx == 0:
        return None
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx
    return (slope, my - slope * mx)
