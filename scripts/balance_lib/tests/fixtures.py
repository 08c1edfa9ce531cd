"""Hand-made reports and traces, written as the game documents them."""

import json
import os


def attempt(level=0, result="won", seconds=60.0, waves=6, shots=None, kills=None, neutrals=0):
    return {
        "level": level, "result": result, "seconds": seconds, "waves": waves,
        "shots": shots or {"enemy": 0, "enemyPart": 0, "dynamite": 0, "gasBalloon": 0, "miss": 0},
        "enemiesKilled": kills or {"head": 0, "body": 0, "parts": 0, "blast": 0},
        "enemiesSpawned": 10, "neutralsKilled": neutrals,
    }


def write_run(folder, attempts, trace, errors=0):
    """report.json and trace.jsonl in `folder`; `trace` is a list of records or a raw string."""
    os.makedirs(folder, exist_ok=True)
    report = {"frames": 10, "gameSeconds": 1.0, "wallSeconds": 0.1, "errors": errors,
              "exitReason": "stop-after-levels", "attempts": attempts}
    with open(os.path.join(folder, "report.json"), "w") as f:
        json.dump(report, f)
    with open(os.path.join(folder, "trace.jsonl"), "w") as f:
        f.write(trace if isinstance(trace, str) else "".join(json.dumps(r) + "\n" for r in trace))
    return os.path.join(folder, "report.json"), os.path.join(folder, "trace.jsonl")


def started(t=0.0):
    return {"t": t, "frame": 1, "type": "event", "name": "MainEventBus.GameStarted"}


def attack(neutral, enemy_type, kind, x, z, enemy=0):
    return {"t": 1.0, "frame": 2, "type": "attack", "enemy": enemy, "enemyType": enemy_type,
            "neutral": neutral, "kind": kind, "point": [x, 0.1, z]}


def killed(neutral):
    return {"t": 2.0, "frame": 3, "type": "event", "name": "NeutralsEventBus.NeutralKilled",
            "args": {"neutral": neutral}}


def log(text, level=None):
    r = {"t": 1.0, "frame": 2, "type": "log", "text": text}
    if level:
        r["level"] = level
    return r
