import tempfile
import unittest

from balance_lib import aggregate, readouts
from balance_lib.tests.fixtures import attack, attempt, killed, log, started, write_run


class ReadAttemptTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_each_death_is_owed_to_the_last_attack_on_that_townsperson(self):
        trace = [
            started(),
            attack(3, "normal", "grab", 1, 2, enemy=0),     # rescued: the carrier was shot
            attack(5, "boss", "eat", 7, 8, enemy=1),
            attack(3, "withClub", "strike", 4, -6, enemy=2),
            killed(3),
            killed(5),
            killed(6),                                       # nobody seized it in the trace
            log("handler of MainEventBus.Win threw", "error"),
            started(),                                       # the next attempt is not this one
            attack(1, "fire", "strike", 0, 0),
            killed(1),
        ]
        r, t = write_run(self.dir, [attempt(result="lost", waves=4, neutrals=3)], trace)
        a = readouts.read_attempt(r, t, level=0, seed=9)
        self.assertEqual((a.result, a.waves, a.neutrals_killed, a.seed), ("lost", 4, 3, 9))
        self.assertEqual([(d.neutral, d.enemy_type, d.kind, d.point) for d in a.deaths], [
            (3, "withClub", "strike", (4.0, -6.0)),
            (5, "boss", "eat", (7.0, 8.0)),
            (6, "unknown", "unknown", None),
        ])
        self.assertEqual(a.error_lines, ["handler of MainEventBus.Win threw"])

    def test_a_torn_last_line_is_dropped_and_a_bad_line_elsewhere_is_an_error(self):
        good = '{"t":0,"frame":1,"type":"event","name":"MainEventBus.GameStarted"}\n'
        r, t = write_run(self.dir, [attempt()], good + '{"t":1,"frame":2,"ty')
        self.assertEqual(len(readouts.read_trace(t)), 1)
        r, t = write_run(self.dir, [attempt()], good + "not json\n" + good)
        with self.assertRaisesRegex(readouts.ReadError, r"trace.jsonl:2: not a JSON line"):
            readouts.read_trace(t)

    def test_reports_that_cannot_be_read_name_file_and_reason(self):
        cases = [
            ([], "lists no level attempt"),
            ([attempt(level=2)], "first attempt is of level 2, not 0"),
            ([{"level": 0, "result": "won"}], "lacks a documented field"),
        ]
        for attempts, reason in cases:
            with self.subTest(reason=reason):
                r, t = write_run(self.dir, attempts, [started()])
                with self.assertRaisesRegex(readouts.ReadError, reason):
                    readouts.read_attempt(r, t, level=0, seed=1)
        with self.assertRaisesRegex(readouts.ReadError, "no report written"):
            readouts.read_attempt(self.dir + "/missing.json", t, 0, 1)


def made(result, seconds, waves, neutrals, shots, kills, deaths=()):
    a = readouts.Attempt(level=1, seed=0, result=result, seconds=seconds, waves=waves,
                         shots=shots, kills=kills, neutrals_killed=neutrals, errors=0)
    a.deaths = [readouts.Death(i, t, k, p) for i, (t, k, p) in enumerate(deaths)]
    return a


SHOTS = lambda enemy, part, dyn, gas, miss: {"enemy": enemy, "enemyPart": part, "dynamite": dyn,
                                             "gasBalloon": gas, "miss": miss}
KILLS = lambda head, body, parts, blast: {"head": head, "body": body, "parts": parts, "blast": blast}


class LevelSummaryTest(unittest.TestCase):
    def setUp(self):
        self.attempts = [
            made("won", 80.0, 6, 0, SHOTS(2, 8, 1, 0, 1), KILLS(6, 1, 1, 2)),
            made("won", 100.0, 6, 1, SHOTS(1, 6, 0, 1, 0), KILLS(5, 1, 0, 1),
                 [("normal", "grab", (1.0, 2.0))]),
            made("lost", 50.0, 3, 8, SHOTS(3, 2, 0, 0, 2), KILLS(2, 0, 0, 0),
                 [("withClub", "strike", (3.0, 4.0))] * 5 + [("boss", "eat", (5.0, 6.0))] * 3),
        ]

    def test_figures_of_three_attempts(self):
        s = aggregate.level_summary(1, self.attempts, failed_runs=1)
        self.assertEqual((s["runs"], s["won"], s["lost"], s["unfinished"], s["failedRuns"]),
                         (3, 2, 1, 0, 1))
        self.assertAlmostEqual(s["winRate"], 2 / 3)
        lo, hi = s["winRateInterval"]
        self.assertAlmostEqual(lo, 0.2077, places=3)
        self.assertAlmostEqual(hi, 0.9385, places=3)
        self.assertEqual(s["secondsWon"]["median"], 90.0)
        self.assertEqual(s["secondsLost"]["n"], 1)
        self.assertEqual(s["neutralsLost"]["histogram"], [1, 1, 0, 0, 0, 0, 0, 0, 1])
        self.assertEqual(s["neutralsLost"]["mean"], 3.0)
        self.assertEqual(s["deathsByEnemyType"], {"normal": 1, "withClub": 5, "fire": 0, "boss": 3})
        self.assertEqual(s["deathsByAttack"], {"eat": 3, "grab": 1, "strike": 5})
        self.assertEqual(s["lostAtWave"], {"3": 1})
        self.assertEqual(len(s["deathPoints"]), 9)
        # body: 6 shots / 2 kills; part: 16 / 14; explosive: 2 / 3; all: 27 / 19.
        spk = s["shotsPerKill"]
        self.assertAlmostEqual(spk["body"], 3.0)
        self.assertAlmostEqual(spk["part"], 16 / 14)
        self.assertAlmostEqual(spk["explosive"], 2 / 3)
        self.assertAlmostEqual(spk["all"], 27 / 19)
        self.assertAlmostEqual(s["explosivesShare"], 3 / 19)

    def test_no_attempts_and_no_kills_leave_figures_empty_not_zero(self):
        s = aggregate.level_summary(0, [])
        self.assertIsNone(s["winRate"])
        self.assertIsNone(s["winRateInterval"])
        self.assertIsNone(s["explosivesShare"])
        quiet = made("lost", 10.0, 1, 8, SHOTS(0, 0, 0, 0, 0), KILLS(0, 0, 0, 0))
        s = aggregate.level_summary(0, [quiet])
        self.assertEqual(s["shotsPerKill"], {"body": None, "part": None, "explosive": None, "all": None})


class CompareTest(unittest.TestCase):
    def runs(self, won, lost, neutrals_lost):
        s, k = SHOTS(1, 5, 0, 0, 0), KILLS(5, 1, 0, 0)
        return ([made("won", 70.0 + i % 5, 6, 0, s, k) for i in range(won)]
                + [made("lost", 40.0 + i % 5, 3, neutrals_lost, s, k) for i in range(lost)])

    def test_a_harder_level_falls_beyond_the_noise_and_the_same_one_does_not(self):
        base = self.runs(won=48, lost=2, neutrals_lost=8)
        c = aggregate.compare_level(base, self.runs(won=20, lost=30, neutrals_lost=8))
        self.assertAlmostEqual(c["winRate"]["difference"], 20 / 50 - 48 / 50)
        self.assertTrue(c["winRate"]["beyondNoise"])
        self.assertTrue(c["neutralsLostMean"]["beyondNoise"])
        self.assertFalse(c["shotsPerKill"]["beyondNoise"])
        same = aggregate.compare_level(base, self.runs(won=48, lost=2, neutrals_lost=8))
        self.assertFalse(any(v["beyondNoise"] for v in same.values()))
        self.assertEqual(same["winRate"]["difference"], 0)


if __name__ == "__main__":
    unittest.main()
