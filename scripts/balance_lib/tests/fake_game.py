#!/usr/bin/python3
"""Stands in for the game in runner tests: reads the flags the runner passes and writes a
report and a trace as the real game documents them. Seed 2 crashes (SIGSEGV), seed 3 exits
without a report, seed 4 exits with status 3. In a data folder whose levels.json has
"hard": true every attempt is lost with two townspeople dead; otherwise it is won."""

import json
import os
import signal
import sys


def flag(name, default=None):
    args = sys.argv[1:]
    return args[args.index(name) + 1] if name in args else default


seed = int(flag("--seed", "0"))
level = int(flag("--level", "0"))
data = flag("--data")
if seed == 2:
    sys.stderr.write("AddressSanitizer: SEGV on unknown address\n")
    sys.stderr.flush()
    os.kill(os.getpid(), signal.SIGSEGV)
if seed == 3:
    sys.exit(0)
if seed == 4:
    sys.stderr.write("brakvale: levels.json: $.levelModels: bad\n")
    sys.exit(3)

with open(os.path.join(data, "levels.json")) as f:
    hard = json.load(f).get("hard", False)
won = not hard
attempt = {
    "level": level, "result": "won" if won else "lost", "seconds": 60.0 + seed,
    "waves": 6 if won else 3,
    "shots": {"enemy": 2, "enemyPart": 6, "dynamite": 1, "gasBalloon": 0, "miss": 1},
    "enemiesKilled": {"head": 5, "body": 1, "parts": 0, "blast": 2},
    "enemiesSpawned": 8, "neutralsKilled": 0 if won else 2,
}
report = {"frames": 100, "gameSeconds": 70.0, "wallSeconds": 0.1, "errors": 0,
          "exitReason": "stop-after-levels", "levelStarts": [level], "restarts": 1,
          "attempts": [attempt]}
trace = [
    {"t": 0.0, "frame": 1, "type": "event", "name": "MainEventBus.GameStarted"},
    {"t": 0.0, "frame": 1, "type": "handlers", "counts": {"MainEvents.Win": 4}},
    {"t": 2.0, "frame": 120, "type": "spawn", "enemy": 0, "enemyType": "normal", "point": 1},
]
if not won:
    trace += [
        {"t": 5.0, "frame": 300, "type": "attack", "enemy": 0, "enemyType": "normal",
         "neutral": 1, "kind": "grab", "point": [10.0, 0.1, -4.0]},
        {"t": 9.0, "frame": 540, "type": "event", "name": "NeutralsEventBus.NeutralKilled",
         "args": {"neutral": 1}},
        {"t": 9.5, "frame": 570, "type": "attack", "enemy": 0, "enemyType": "withClub",
         "neutral": 2, "kind": "strike", "point": [-3.0, 0.1, 7.0]},
        {"t": 13.5, "frame": 810, "type": "event", "name": "NeutralsEventBus.NeutralKilled",
         "args": {"neutral": 2}},
    ]
with open(flag("--report"), "w") as f:
    json.dump(report, f)
with open(flag("--trace"), "w") as f:
    f.write("".join(json.dumps(r) + "\n" for r in trace))
