"""What one run says about its first level attempt, read from the game's run report
(`--report`) and trace (`--trace`), both as the README documents them."""

import json
from dataclasses import dataclass, field


class ReadError(Exception):
    """A report or trace that cannot be read: names the file and the reason."""


@dataclass
class Death:
    neutral: object  # townsperson id, or None
    enemy_type: str  # type the enemy was built as; "unknown" without an attack record
    kind: str  # grab, strike, eat or unknown
    point: object  # (x, z) where the townsperson was seized, or None


@dataclass
class Attempt:
    level: int
    seed: int
    result: str  # won, lost, unfinished
    seconds: float
    waves: int
    shots: dict
    kills: dict
    neutrals_killed: int
    errors: int
    deaths: list = field(default_factory=list)
    error_lines: list = field(default_factory=list)

    @property
    def total_kills(self):
        return sum(self.kills.values())

    @property
    def total_shots(self):
        return sum(self.shots.values())


def load_report(path):
    try:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
    except FileNotFoundError:
        raise ReadError(f"{path}: no report written")
    except (OSError, ValueError) as e:
        raise ReadError(f"{path}: unreadable report ({e})")
    if not isinstance(report, dict):
        raise ReadError(f"{path}: a report is a JSON object")
    return report


def read_trace(path):
    """The trace's records in order. A torn last line (a crash) is dropped; any other line that
    is not a JSON object is an error."""
    records = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
    except FileNotFoundError:
        raise ReadError(f"{path}: no trace written")
    for i, line in enumerate(lines, 1):
        if not line.strip():
            continue
        try:
            rec = json.loads(line)
        except ValueError:
            if i == len(lines):  # last line, not newline-terminated: cut short
                break
            raise ReadError(f"{path}:{i}: not a JSON line")
        if not isinstance(rec, dict):
            raise ReadError(f"{path}:{i}: a trace line is a JSON object")
        records.append(rec)
    return records


def first_attempt_records(records):
    """Records from the first GameStarted up to the next one."""
    out, started = [], False
    for rec in records:
        if rec.get("type") == "event" and rec.get("name") == "MainEventBus.GameStarted":
            if started:
                break
            started = True
        if started:
            out.append(rec)
    return out


def deaths_of(records):
    """Each townsperson death with the enemy that seized it last before it died."""
    last_attack = {}
    deaths = []
    for rec in records:
        kind = rec.get("type")
        if kind == "attack":
            last_attack[rec.get("neutral")] = rec
        elif kind == "event" and rec.get("name") == "NeutralsEventBus.NeutralKilled":
            neutral = (rec.get("args") or {}).get("neutral")
            attack = last_attack.get(neutral) if neutral is not None else None
            if attack is None:
                deaths.append(Death(neutral, "unknown", "unknown", None))
                continue
            p = attack.get("point")
            point = (float(p[0]), float(p[2])) if isinstance(p, list) and len(p) == 3 else None
            deaths.append(
                Death(neutral, attack.get("enemyType", "unknown"), attack.get("kind", "unknown"), point)
            )
    return deaths


def handler_counts(records):
    """The `counts` of every handlers record, in order (one per start-up)."""
    return [r.get("counts", {}) for r in records if r.get("type") == "handlers"]


def error_lines(records):
    return [r.get("text", "") for r in records if r.get("type") == "log" and r.get("level") == "error"]


def read_attempt(report_path, trace_path, level, seed):
    """The first attempt of a run started at `level`."""
    report = load_report(report_path)
    attempts = report.get("attempts")
    if not isinstance(attempts, list) or not attempts:
        raise ReadError(f"{report_path}: the report lists no level attempt")
    a = attempts[0]
    if a.get("level") != level:
        raise ReadError(f"{report_path}: the first attempt is of level {a.get('level')}, not {level}")
    records = first_attempt_records(read_trace(trace_path)) if trace_path else []
    try:
        return Attempt(
            level=level,
            seed=seed,
            result=str(a["result"]),
            seconds=float(a["seconds"]),
            waves=int(a["waves"]),
            shots={k: int(v) for k, v in a["shots"].items()},
            kills={k: int(v) for k, v in a["enemiesKilled"].items()},
            neutrals_killed=int(a["neutralsKilled"]),
            errors=int(report.get("errors", 0)),
            deaths=deaths_of(records),
            error_lines=error_lines(records),
        )
    except (KeyError, TypeError, ValueError, AttributeError) as e:
        raise ReadError(f"{report_path}: attempt lacks a documented field ({e!r})")
