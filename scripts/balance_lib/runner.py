"""Runs many headless game processes at once: as many as the machine has cores, with a
progress bar and an estimate of the time left. A run that fails or crashes is reported with its
seed and command line; the others go on."""

import os
import shlex
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass


@dataclass(frozen=True)
class RunSpec:
    side: str  # which data folder: "base" or "other"
    data_dir: str
    level: int
    seed: int

    @property
    def name(self):
        return f"{self.side}/level{self.level}/seed{self.seed}"


@dataclass
class RunOutcome:
    job: RunSpec
    command: list
    folder: str
    returncode: object  # None when it timed out
    failure: object  # None, or why the run counts as failed
    wall_seconds: float

    @property
    def report(self):
        return os.path.join(self.folder, "report.json")

    @property
    def trace(self):
        return os.path.join(self.folder, "trace.jsonl")


def command_for(game, job, folder):
    """One seeded autoplay attempt of one level, every output inside `folder`."""
    return [
        game, "--headless", "--autoplay",
        "--level", str(job.level),
        "--seed", str(job.seed),
        "--stop-after-levels", "1",
        "--data", job.data_dir,
        "--user-dir", os.path.join(folder, "user"),
        "--report", os.path.join(folder, "report.json"),
        "--trace", os.path.join(folder, "trace.jsonl"),
    ]


def describe_status(returncode):
    if returncode is None:
        return "timed out"
    if returncode < 0:
        try:
            return f"killed by {signal.Signals(-returncode).name}"
        except ValueError:
            return f"killed by signal {-returncode}"
    return f"exit status {returncode}"


class Progress:
    """One line on the terminal: bar, count, failures and time left. Without a terminal, one
    line every tenth of the way."""

    def __init__(self, total, stream=None, width=30, clock=time.monotonic):
        self.total = total
        self.stream = stream if stream is not None else sys.stderr
        self.width = width
        self.clock = clock
        self.start = clock()
        self.done = 0
        self.failed = 0
        self._tty = hasattr(self.stream, "isatty") and self.stream.isatty()
        self._next_tenth = 1

    def line(self):
        elapsed = self.clock() - self.start
        filled = int(self.width * self.done / self.total) if self.total else self.width
        bar = "#" * filled + "-" * (self.width - filled)
        if self.done:
            left = elapsed / self.done * (self.total - self.done)
            eta = f"{int(left // 60)}:{int(left % 60):02d} left"
        else:
            eta = "time left unknown"
        failed = f", {self.failed} failed" if self.failed else ""
        return f"[{bar}] {self.done}/{self.total}{failed}, {eta}"

    def advance(self, failed=False):
        self.done += 1
        self.failed += 1 if failed else 0
        if self._tty:
            self.stream.write("\r" + self.line() + ("\n" if self.done == self.total else ""))
            self.stream.flush()
        elif self.done * 10 >= self._next_tenth * self.total or self.done == self.total:
            while self._next_tenth * self.total <= self.done * 10:
                self._next_tenth += 1
            self.stream.write(self.line() + "\n")
            self.stream.flush()

    def message(self, text):
        """A line of its own above the bar."""
        if self._tty:
            self.stream.write("\r" + " " * (self.width + 40) + "\r")
        self.stream.write(text + "\n")
        if self._tty:
            self.stream.write(self.line())
        self.stream.flush()


def run_one(game, job, out_root, timeout):
    folder = os.path.join(out_root, job.name)
    os.makedirs(folder, exist_ok=True)
    cmd = command_for(game, job, folder)
    t0 = time.monotonic()
    failure = None
    returncode = None
    with open(os.path.join(folder, "stderr.txt"), "wb") as err:
        try:
            proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=err, timeout=timeout)
            returncode = proc.returncode
        except subprocess.TimeoutExpired:
            failure = f"timed out after {timeout:g} s"
        except OSError as e:
            failure = f"could not start: {e}"
    if failure is None and returncode != 0:
        failure = describe_status(returncode)
    if failure is None and not os.path.isfile(os.path.join(folder, "report.json")):
        failure = "exit status 0 but no report written"
    return RunOutcome(job, cmd, folder, returncode, failure, time.monotonic() - t0)


def last_lines(path, n=3):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [l.rstrip() for l in f.read().splitlines() if l.strip()][-n:]
    except OSError:
        return []


def run_all(game, specs, out_root, jobs=None, timeout=600.0, stream=None):
    """Every job, `jobs` at a time (default: the machine's cores). Returns the outcomes in the
    order of `specs`."""
    jobs = jobs or os.cpu_count() or 1
    progress = Progress(len(specs), stream=stream)
    lock = threading.Lock()

    def task(job):
        outcome = run_one(game, job, out_root, timeout)
        with lock:
            if outcome.failure:
                progress.message(
                    f"run failed ({outcome.failure}): level {job.level} seed {job.seed} "
                    f"[{job.side}]\n  command: {shlex.join(outcome.command)}"
                    + "".join("\n  | " + l for l in last_lines(os.path.join(outcome.folder, "stderr.txt")))
                )
            progress.advance(failed=outcome.failure is not None)
        return outcome

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(task, specs))
