"""Per-level figures of many attempts, and their comparison between two data folders."""

from . import stats

ENEMY_TYPES = ("normal", "withClub", "fire", "boss")
# Which shots can take which kills: body shots give body kills, head/hand/leg shots give head and
# part kills, shots at dynamite or a balloon give blast kills.
SHOT_KINDS = {
    "body": (("enemy",), ("body",)),
    "part": (("enemyPart",), ("head", "parts")),
    "explosive": (("dynamite", "gasBalloon"), ("blast",)),
}
MAX_NEUTRALS = 8


def _ratio(num, den):
    return num / den if den else None


def shots_per_kill(attempts):
    """Shots fired per kill, by target kind and over all shots (misses included)."""
    out = {}
    for name, (shot_keys, kill_keys) in SHOT_KINDS.items():
        shots = sum(a.shots.get(k, 0) for a in attempts for k in shot_keys)
        kills = sum(a.kills.get(k, 0) for a in attempts for k in kill_keys)
        out[name] = _ratio(shots, kills)
    out["all"] = _ratio(sum(a.total_shots for a in attempts), sum(a.total_kills for a in attempts))
    return out


def explosives_share(attempts):
    return _ratio(sum(a.kills.get("blast", 0) for a in attempts), sum(a.total_kills for a in attempts))


def win_rate(attempts):
    return _ratio(sum(1 for a in attempts if a.result == "won"), len(attempts))


def mean_of(values):
    return sum(values) / len(values) if values else None


def level_summary(level, attempts, failed_runs=0):
    """Everything the report shows for one level."""
    won = [a for a in attempts if a.result == "won"]
    lost = [a for a in attempts if a.result == "lost"]
    n = len(attempts)
    low, high = stats.wilson(len(won), n)
    neutrals_hist = [0] * (MAX_NEUTRALS + 1)
    for a in attempts:
        neutrals_hist[min(max(a.neutrals_killed, 0), MAX_NEUTRALS)] += 1
    deaths = [d for a in attempts for d in a.deaths]
    by_type = {t: 0 for t in ENEMY_TYPES}
    by_kind = {}
    for d in deaths:
        by_type[d.enemy_type] = by_type.get(d.enemy_type, 0) + 1
        by_kind[d.kind] = by_kind.get(d.kind, 0) + 1
    lost_at = {}
    for a in lost:
        lost_at[a.waves] = lost_at.get(a.waves, 0) + 1
    return {
        "level": level,
        "runs": n,
        "failedRuns": failed_runs,
        "won": len(won),
        "lost": len(lost),
        "unfinished": n - len(won) - len(lost),
        "winRate": win_rate(attempts),
        "winRateInterval": [low, high] if n else None,
        "secondsWon": stats.describe([a.seconds for a in won]),
        "secondsLost": stats.describe([a.seconds for a in lost]),
        "neutralsLost": {
            "mean": mean_of([a.neutrals_killed for a in attempts]),
            "histogram": neutrals_hist,
        },
        "deathsByEnemyType": by_type,
        "deathsByAttack": dict(sorted(by_kind.items())),
        "deathsTotal": len(deaths),
        "lostAtWave": {str(k): v for k, v in sorted(lost_at.items())},
        "shotsPerKill": shots_per_kill(attempts),
        "explosivesShare": explosives_share(attempts),
        "errors": sum(a.errors for a in attempts),
        "deathPoints": [list(d.point) for d in deaths if d.point is not None],
        "seeds": [a.seed for a in attempts],
    }


# Figures compared between two data folders: name, statistic over a list of attempts.
COMPARED = (
    ("winRate", win_rate),
    ("neutralsLostMean", lambda at: mean_of([a.neutrals_killed for a in at])),
    ("secondsWonMean", lambda at: mean_of([a.seconds for a in at if a.result == "won"])),
    ("secondsLostMean", lambda at: mean_of([a.seconds for a in at if a.result == "lost"])),
    ("lostAtWaveMean", lambda at: mean_of([a.waves for a in at if a.result == "lost"])),
    ("shotsPerKill", lambda at: shots_per_kill(at)["all"]),
    ("explosivesShare", explosives_share),
)


def compare_level(base, other):
    """Each compared figure: base, other, difference other − base with its 95 % interval, and
    whether the difference is beyond the noise. The win rate uses Newcombe's interval, the
    others a bootstrap over runs."""
    out = {}
    for name, statistic in COMPARED:
        b, o = statistic(base), statistic(other)
        if name == "winRate":
            interval = stats.proportion_difference(
                sum(1 for a in base if a.result == "won"), len(base),
                sum(1 for a in other if a.result == "won"), len(other))
            method = "newcombe"
        else:
            interval = stats.bootstrap_difference(base, other, statistic)
            method = "bootstrap"
        out[name] = {
            "base": b,
            "other": o,
            "difference": interval[0] if interval else None,
            "interval": [interval[1], interval[2]] if interval else None,
            "beyondNoise": stats.beyond_noise(interval),
            "method": method,
        }
    return out
