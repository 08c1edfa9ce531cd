"""The report's pictures, as PNG bytes. Each takes one side or two (base and other data folder)
and draws them side by side on shared axes."""

import io

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.patches import Polygon  # noqa: E402

from .aggregate import ENEMY_TYPES, MAX_NEUTRALS  # noqa: E402

WON, LOST = "#3a8f3a", "#c0392b"
SIDE_COLOURS = ("#3465a4", "#e08a1e")


def _png(fig):
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=90, bbox_inches="tight")
    plt.close(fig)
    return buf.getvalue()


def _panels(sides, height=2.8):
    fig, axes = plt.subplots(1, len(sides), figsize=(4.6 * len(sides), height), squeeze=False,
                             sharey=True)
    return fig, axes[0]


def win_rates(levels, sides):
    """Win rate of every level with its 95 % Wilson interval; `sides` is a list of
    (label, {level: summary})."""
    fig, ax = plt.subplots(figsize=(5.5, 2.8))
    width = 0.8 / len(sides)
    for i, (label, summaries) in enumerate(sides):
        xs, ys, err_lo, err_hi = [], [], [], []
        for j, level in enumerate(levels):
            s = summaries.get(level)
            if not s or s["winRate"] is None:
                continue
            lo, hi = s["winRateInterval"]
            xs.append(j + (i - (len(sides) - 1) / 2) * width)
            ys.append(100 * s["winRate"])
            err_lo.append(max(0.0, 100 * (s["winRate"] - lo)))
            err_hi.append(max(0.0, 100 * (hi - s["winRate"])))
        ax.bar(xs, ys, width * 0.9, yerr=[err_lo, err_hi], capsize=4, label=label,
               color=SIDE_COLOURS[i % 2])
    ax.set_xticks(range(len(levels)), [f"level {l}" for l in levels])
    ax.set_ylim(0, 105)
    ax.set_ylabel("win rate, %")
    if len(sides) > 1:
        ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.12), ncol=len(sides), fontsize=8)
    return _png(fig)


def attempt_lengths(sides):
    """Histogram of attempt lengths, won and lost; `sides`: (label, attempts)."""
    fig, axes = _panels(sides)
    every = [a.seconds for _, at in sides for a in at] or [0.0]
    lo, hi = min(every), max(every)
    bins = [lo + (hi - lo + 1e-9) * k / 20 for k in range(21)] if hi > lo else 10
    for ax, (label, attempts) in zip(axes, sides):
        won = [a.seconds for a in attempts if a.result == "won"]
        lost = [a.seconds for a in attempts if a.result == "lost"]
        ax.hist([won, lost], bins=bins, stacked=True, color=[WON, LOST],
                label=[f"won ({len(won)})", f"lost ({len(lost)})"])
        ax.set_title(label, fontsize=9)
        ax.set_xlabel("game seconds to the result")
        ax.legend(fontsize=8)
    axes[0].set_ylabel("attempts")
    return _png(fig)


def _bars(sides, keys, values_of, xlabel, colour="#555753"):
    fig, axes = _panels(sides)
    for ax, (label, data) in zip(axes, sides):
        values = values_of(data)
        ax.bar(range(len(keys)), values, color=colour)
        ax.set_xticks(range(len(keys)), [str(k) for k in keys], fontsize=8)
        ax.set_title(label, fontsize=9)
        ax.set_xlabel(xlabel)
    axes[0].set_ylabel("count")
    return _png(fig)


def neutrals_lost(sides):
    """Attempts by number of townspeople lost; `sides`: (label, summary)."""
    return _bars(sides, list(range(MAX_NEUTRALS + 1)),
                 lambda s: s["neutralsLost"]["histogram"], "townspeople lost in the attempt")


def death_causes(sides):
    keys = list(ENEMY_TYPES)
    if any(s["deathsByEnemyType"].get("unknown") for _, s in sides):
        keys.append("unknown")
    return _bars(sides, keys, lambda s: [s["deathsByEnemyType"].get(k, 0) for k in keys],
                 "enemy type that seized the townsperson", colour=LOST)


def lost_at_wave(sides):
    waves = sorted({int(w) for _, s in sides for w in s["lostAtWave"]}) or [0]
    keys = list(range(min(waves), max(waves) + 1))
    return _bars(sides, keys, lambda s: [s["lostAtWave"].get(str(k), 0) for k in keys],
                 "waves appeared when the attempt was lost", colour=LOST)


def death_heat_map(plan, sides, cell=2.5):
    """Where townspeople were seized, over the level's ground plan; `sides`: (label, summary)."""
    x0, x1, z0, z1 = plan.bounds()
    fig, axes = plt.subplots(1, len(sides), figsize=(4.6 * len(sides) + 0.8, 4.4), squeeze=False,
                             layout="constrained")
    nx = max(1, int((x1 - x0) / cell))
    nz = max(1, int((z1 - z0) / cell))
    import numpy as np

    grids = []
    for _, s in sides:
        pts = s["deathPoints"]
        xs = [p[0] for p in pts]
        zs = [p[1] for p in pts]
        h, _, _ = np.histogram2d(xs, zs, bins=[nx, nz], range=[[x0, x1], [z0, z1]])
        grids.append(h)
    top = max([g.max() for g in grids] + [1])
    for ax, (label, s), grid in zip(axes[0], sides, grids):
        for r in plan.ground:
            ax.add_patch(Polygon(r, closed=True, facecolor="#e9e4d4", edgecolor="#b5ad92"))
        for r in plan.obstacles:
            ax.add_patch(Polygon(r, closed=True, facecolor="#8f8a7c", edgecolor="#5e5a50"))
        masked = np.ma.masked_where(grid.T == 0, grid.T)
        im = ax.imshow(masked, origin="lower", extent=[x0, x1, z0, z1], cmap="YlOrRd",
                       vmin=0, vmax=top, alpha=0.85, interpolation="nearest", zorder=3)
        if plan.destinations:
            ax.scatter(*zip(*plan.destinations), s=10, c="#3465a4", marker="o", zorder=4,
                       label="destinations")
        if plan.enemy_spawns:
            ax.scatter(*zip(*plan.enemy_spawns), s=40, c="#a40000", marker="^", zorder=4,
                       label="enemy spawns")
        if plan.drop_point:
            ax.scatter([plan.drop_point[0]], [plan.drop_point[1]], s=60, c="black", marker="x",
                       zorder=4, label="drop point")
        ax.set_xlim(x0, x1)
        ax.set_ylim(z0, z1)
        ax.set_aspect("equal")
        ax.set_xlabel("x")
        if ax is axes[0][0]:
            ax.set_ylabel("z")
        ax.set_title(f"{label}: {len(s['deathPoints'])} deaths", fontsize=9)
        ax.legend(fontsize=7, loc="upper left")
    fig.colorbar(im, ax=list(axes[0]), shrink=0.8, label="deaths per cell")
    return _png(fig)


def memory(samples, warmup_seconds, fit=None):
    """Resident memory over a soak run: samples are (seconds, MiB)."""
    fig, ax = plt.subplots(figsize=(7, 3))
    if samples:
        ax.plot([s[0] / 60 for s in samples], [s[1] for s in samples], color="#3465a4",
                label="resident memory")
    ax.axvline(warmup_seconds / 60, color="#888a85", linestyle="--", label="end of warm-up")
    if fit and samples:
        slope, intercept = fit
        xs = [s[0] for s in samples if s[0] >= warmup_seconds]
        if xs:
            ax.plot([x / 60 for x in (xs[0], xs[-1])],
                    [intercept + slope * x for x in (xs[0], xs[-1])], color=LOST,
                    label="trend after warm-up")
    ax.set_xlabel("wall minutes")
    ax.set_ylabel("MiB")
    ax.set_ylim(bottom=0)
    ax.legend(fontsize=8)
    return _png(fig)
