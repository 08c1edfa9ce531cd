import contextlib
import io
import json
import os
import shutil
import tempfile
import unittest

from balance_lib import balance_cli, runner

FAKE_GAME = os.path.join(os.path.dirname(__file__), "fake_game.py")
SHIPPED_DATA = os.path.join(os.path.dirname(__file__), "..", "..", "..", "data")


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        os.makedirs(self.data)
        with open(os.path.join(self.data, "levels.json"), "w") as f:
            json.dump({"levelModels": []}, f)

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_crashing_run_is_named_with_its_seed_and_command_and_the_others_go_on(self):
        specs = [runner.RunSpec("base", self.data, 1, seed) for seed in range(1, 7)]
        out = io.StringIO()
        outcomes = runner.run_all(FAKE_GAME, specs, os.path.join(self.tmp.name, "runs"), jobs=3,
                                  stream=out)
        self.assertEqual([o.job.seed for o in outcomes], [1, 2, 3, 4, 5, 6])
        failures = {o.job.seed: o.failure for o in outcomes if o.failure}
        self.assertEqual(failures, {2: "killed by SIGSEGV", 3: "exit status 0 but no report written",
                                    4: "exit status 3"})
        text = out.getvalue()
        for seed in (2, 3, 4):
            self.assertIn(f"level 1 seed {seed} [base]", text)
            self.assertIn(f"--seed {seed} ", text)
        self.assertIn("| AddressSanitizer: SEGV on unknown address", text)
        self.assertIn("| brakvale: levels.json: $.levelModels: bad", text)
        self.assertIn("6/6, 3 failed", text)
        for o in outcomes:
            if not o.failure:
                with open(o.report) as f:
                    self.assertEqual(json.load(f)["attempts"][0]["level"], 1)

    def test_a_run_that_hangs_is_stopped_and_counted_failed(self):
        hang = os.path.join(self.tmp.name, "hang.sh")
        with open(hang, "w") as f:
            f.write("#!/bin/sh\nexec sleep 30\n")
        os.chmod(hang, 0o755)
        [o] = runner.run_all(hang, [runner.RunSpec("base", self.data, 0, 1)],
                             os.path.join(self.tmp.name, "runs"), timeout=0.5, stream=io.StringIO())
        self.assertEqual(o.failure, "timed out after 0.5 s")


class ProgressTest(unittest.TestCase):
    def test_bar_count_failures_and_time_left(self):
        now = [100.0]
        out = io.StringIO()
        p = runner.Progress(4, stream=out, width=8, clock=lambda: now[0])
        self.assertEqual(p.line(), "[--------] 0/4, time left unknown")
        now[0] = 130.0
        p.advance()
        self.assertEqual(p.line(), "[##------] 1/4, 1:30 left")
        p.advance(failed=True)
        self.assertEqual(p.line(), "[####----] 2/4, 1 failed, 0:30 left")
        # Not a terminal: one line per tenth of the way, here every run.
        self.assertEqual(out.getvalue().count("\n"), 2)


class BalanceCommandTest(unittest.TestCase):
    """The whole command on the fake game: shipped ground plans, two data folders."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.base = os.path.join(self.tmp.name, "base")
        self.hard = os.path.join(self.tmp.name, "hard")
        for d, hard in ((self.base, False), (self.hard, True)):
            shutil.copytree(SHIPPED_DATA, d)
            with open(os.path.join(d, "levels.json")) as f:
                levels = json.load(f)
            levels["hard"] = hard
            with open(os.path.join(d, "levels.json"), "w") as f:
                json.dump(levels, f)

    def tearDown(self):
        self.tmp.cleanup()

    def test_report_page_and_summary_with_a_comparison(self):
        out = os.path.join(self.tmp.name, "balance")
        with contextlib.redirect_stderr(io.StringIO()):
            status = balance_cli.main(["--game", FAKE_GAME, "--data", self.base, "--compare",
                                       self.hard, "--runs", "6", "--first-seed", "5",
                                       "--levels", "0,2", "--out", out])
        self.assertEqual(status, 0)
        with open(os.path.join(out, "summary.json")) as f:
            s = json.load(f)
        base0 = s["sides"]["base"]["levels"]["0"]
        hard2 = s["sides"]["other"]["levels"]["2"]
        self.assertEqual((base0["runs"], base0["won"], base0["winRate"]), (6, 6, 1.0))
        self.assertEqual((hard2["won"], hard2["lost"]), (0, 6))
        self.assertEqual(hard2["deathsByEnemyType"]["withClub"], 6)
        self.assertEqual(hard2["lostAtWave"], {"3": 6})
        self.assertEqual(s["seeds"], [5, 10])
        c = s["comparison"]["2"]["winRate"]
        self.assertEqual(c["difference"], -1.0)
        self.assertTrue(c["beyondNoise"])
        with open(os.path.join(out, "index.html")) as f:
            page = f.read()
        # Self-contained: every picture inline, nothing fetched.
        self.assertGreaterEqual(page.count('src="data:image/png;base64,'), 11)
        self.assertNotIn('src="http', page)
        self.assertIn("beyond the noise", page)

    def test_failed_runs_are_listed_and_make_the_status_non_zero(self):
        out = os.path.join(self.tmp.name, "balance")
        with contextlib.redirect_stderr(io.StringIO()):
            status = balance_cli.main(["--game", FAKE_GAME, "--data", self.base, "--runs", "4",
                                       "--levels", "1", "--out", out])
        self.assertEqual(status, 1)
        with open(os.path.join(out, "summary.json")) as f:
            s = json.load(f)
        self.assertEqual(s["sides"]["base"]["levels"]["1"]["runs"], 1)
        self.assertEqual(s["sides"]["base"]["levels"]["1"]["failedRuns"], 3)
        self.assertEqual(len(s["failures"]), 3)
        self.assertTrue(any("seed 2" in f and "killed by SIGSEGV" in f for f in s["failures"]))


if __name__ == "__main__":
    unittest.main()
