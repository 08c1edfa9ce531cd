import unittest

from balance_lib import stats


class WilsonTest(unittest.TestCase):
    def test_known_intervals(self):
        # (successes, trials, low, high) of the 95 % score interval, to four places.
        cases = [
            (0, 10, 0.0, 0.2775),
            (10, 10, 0.7225, 1.0),
            (5, 10, 0.2366, 0.7634),
            (45, 50, 0.7864, 0.9565),
            (1, 50, 0.0035, 0.1050),
        ]
        for k, n, low, high in cases:
            with self.subTest(k=k, n=n):
                lo, hi = stats.wilson(k, n)
                self.assertAlmostEqual(lo, low, places=3)
                self.assertAlmostEqual(hi, high, places=3)

    def test_no_trials_says_nothing(self):
        self.assertEqual(stats.wilson(0, 0), (0.0, 1.0))


class DifferenceTest(unittest.TestCase):
    def test_proportions(self):
        # (base k, n, other k, n, beyond the noise)
        cases = [
            (50, 50, 0, 50, True),     # every attempt won, then every one lost
            (45, 50, 40, 50, False),   # 10 points on 50 runs: within the noise
            (48, 50, 20, 50, True),
            (10, 10, 10, 10, False),
        ]
        for kb, nb, ko, no, beyond in cases:
            with self.subTest(base=(kb, nb), other=(ko, no)):
                d = stats.proportion_difference(kb, nb, ko, no)
                self.assertAlmostEqual(d[0], ko / no - kb / nb)
                self.assertLessEqual(d[1], d[0])
                self.assertGreaterEqual(d[2], d[0])
                self.assertEqual(stats.beyond_noise(d), beyond)
        self.assertIsNone(stats.proportion_difference(1, 0, 1, 2))

    def test_bootstrap_sees_a_shift_and_not_noise(self):
        base = [10, 12, 11, 9, 10, 13, 11, 10, 12, 9] * 3
        mean = lambda xs: sum(xs) / len(xs) if xs else None
        shifted = stats.bootstrap_difference(base, [x + 5 for x in base], mean)
        self.assertAlmostEqual(shifted[0], 5)
        self.assertTrue(stats.beyond_noise(shifted))
        same = stats.bootstrap_difference(base, list(reversed(base)), mean)
        self.assertAlmostEqual(same[0], 0)
        self.assertFalse(stats.beyond_noise(same))
        # The same runs give the same answer.
        self.assertEqual(shifted, stats.bootstrap_difference(base, [x + 5 for x in base], mean))
        self.assertIsNone(stats.bootstrap_difference([], base, mean))


class DescribeTest(unittest.TestCase):
    def test_spread(self):
        d = stats.describe([5, 1, 3, 2, 4])
        self.assertEqual((d["n"], d["mean"], d["median"]), (5, 3, 3))
        self.assertAlmostEqual(d["p10"], 1.4)
        self.assertAlmostEqual(d["p90"], 4.6)
        self.assertEqual(stats.describe([])["mean"], None)

    def test_linear_fit(self):
        self.assertEqual(stats.linear_fit([0, 1, 2], [1, 3, 5]), (2.0, 1.0))
        self.assertIsNone(stats.linear_fit([1, 1], [0, 5]))


if __name__ == "__main__":
    unittest.main()
