"""balance/index.html: one self-contained page, pictures inline."""

import base64
import html

LABELS = {
    "winRate": "win rate",
    "neutralsLostMean": "townspeople lost per attempt (mean)",
    "secondsWonMean": "length of won attempts, s (mean)",
    "secondsLostMean": "length of lost attempts, s (mean)",
    "lostAtWaveMean": "waves appeared at a loss (mean)",
    "shotsPerKill": "shots per kill, all shots",
    "explosivesShare": "explosives' share of kills",
}
PERCENT = {"winRate", "explosivesShare"}


def fmt(value, name=""):
    if value is None:
        return "–"
    if name in PERCENT:
        return f"{100 * value:.1f} %"
    if isinstance(value, float):
        return f"{value:.2f}"
    return str(value)


def img(png, alt):
    data = base64.b64encode(png).decode("ascii")
    return f'<img alt="{html.escape(alt)}" src="data:image/png;base64,{data}">'


def level_table(s):
    lo, hi = s["winRateInterval"] or (None, None)
    spk = s["shotsPerKill"]
    rows = [
        ("attempts", f"{s['runs']} ({s['won']} won, {s['lost']} lost, {s['unfinished']} unfinished)"
         + (f"; {s['failedRuns']} runs failed" if s["failedRuns"] else "")),
        ("win rate (95 % Wilson interval)", f"{fmt(s['winRate'], 'winRate')} ({fmt(lo, 'winRate')} – {fmt(hi, 'winRate')})"),
        ("won attempts, s (median; 10–90 %)", _spread(s["secondsWon"])),
        ("lost attempts, s (median; 10–90 %)", _spread(s["secondsLost"])),
        ("townspeople lost per attempt (mean)", fmt(s["neutralsLost"]["mean"])),
        ("deaths by enemy type", ", ".join(f"{k} {v}" for k, v in s["deathsByEnemyType"].items()) or "–"),
        ("deaths by attack", ", ".join(f"{k} {v}" for k, v in s["deathsByAttack"].items()) or "none"),
        ("lost at wave", ", ".join(f"wave {k}: {v}" for k, v in s["lostAtWave"].items()) or "no loss"),
        ("shots per kill: body / head, hand, leg / explosives / all",
         " / ".join(fmt(spk[k]) for k in ("body", "part", "explosive", "all"))),
        ("explosives' share of kills", fmt(s["explosivesShare"], "explosivesShare")),
        ("error lines logged", str(s["errors"])),
    ]
    return "<table>" + "".join(
        f"<tr><th>{html.escape(k)}</th><td>{html.escape(v)}</td></tr>" for k, v in rows) + "</table>"


def _spread(d):
    if not d["n"]:
        return "–"
    return f"{d['median']:.1f} ({d['p10']:.1f} – {d['p90']:.1f}), n = {d['n']}"


def compare_table(comparison):
    head = ("<tr><th>figure</th><th>base</th><th>other</th><th>difference</th>"
            "<th>95 % interval</th><th>beyond the noise</th></tr>")
    rows = []
    for name, c in comparison.items():
        iv = c["interval"]
        interval = f"{fmt(iv[0], name)} – {fmt(iv[1], name)}" if iv else "–"
        mark = "<b>yes</b>" if c["beyondNoise"] else "no"
        rows.append(
            f"<tr><td>{html.escape(LABELS.get(name, name))}</td><td>{fmt(c['base'], name)}</td>"
            f"<td>{fmt(c['other'], name)}</td><td>{fmt(c['difference'], name)}</td>"
            f"<td>{interval}</td><td>{mark}</td></tr>")
    return "<table>" + head + "".join(rows) + "</table>"


STYLE = """
body { font-family: sans-serif; margin: 2em; max-width: 75em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; font-size: 0.9em; }
th { background: #f3f3f3; }
img { margin: 0.3em 0.6em 0.3em 0; vertical-align: top; }
.failed { color: #a40000; }
code { background: #f3f3f3; padding: 0 0.2em; }
"""


def write(path, title, meta, overview_png, levels, failures):
    """`levels`: list of dicts with level, table, comparison (or None) and figures
    [(caption, png)]; `failures`: lines describing failed runs."""
    parts = [f"<!doctype html><html><head><meta charset='utf-8'><title>{html.escape(title)}</title>"
             f"<style>{STYLE}</style></head><body><h1>{html.escape(title)}</h1>"]
    parts.append("<table>" + "".join(
        f"<tr><th>{html.escape(k)}</th><td>{html.escape(str(v))}</td></tr>" for k, v in meta) + "</table>")
    if failures:
        parts.append("<h2 class='failed'>Failed runs</h2><ul class='failed'>"
                     + "".join(f"<li><code>{html.escape(f)}</code></li>" for f in failures) + "</ul>")
    parts.append("<h2>Win rates</h2>" + img(overview_png, "win rates"))
    for lv in levels:
        parts.append(f"<h2>Level {lv['level']}</h2>")
        parts.append(lv["table"])
        if lv.get("comparison"):
            parts.append("<h3>Compared</h3>" + compare_table(lv["comparison"]))
        for caption, png in lv["figures"]:
            parts.append(f"<h3>{html.escape(caption)}</h3>" + img(png, caption))
    parts.append("</body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))
