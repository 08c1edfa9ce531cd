import unittest

from balance_lib import soak


class SanitizerTest(unittest.TestCase):
    def test_reports_are_found_and_ordinary_lines_are_not(self):
        text = "\n".join([
            "[info] WIN",
            "==123==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020",
            "game/enemies/Enemy.cpp:88:12: runtime error: signed integer overflow",
            "==123==ERROR: LeakSanitizer: detected memory leaks",
            "SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).",
            "[error] an error line of the game is not a sanitizer report",
        ])
        self.assertEqual(len(soak.sanitizer_reports(text)), 4)
        self.assertEqual(soak.sanitizer_reports("[info] RESTART\n"), [])


class HandlerCheckTest(unittest.TestCase):
    def test_start_ups(self):
        a = {"Win": 4, "Unsubscribe": 10}
        once = {"Win": 4, "Unsubscribe": 9}  # a one-time subscriber of the first start-up gone
        # (counts of each start-up, passes, problems mention)
        cases = [
            ([a, a, a, a], True, None),
            ([a, once, once, once], True, None),
            ([a, once, once, {"Win": 5, "Unsubscribe": 9}], False, "start-up 4"),
            ([once, a, a], False, "start-up 2"),
            ([a, a, {"Win": 4}], False, "start-up 3"),
            ([], False, "no handlers record"),
        ]
        for counts, ok, mention in cases:
            with self.subTest(counts=counts):
                passed, problems, _ = soak.handler_check(counts)
                self.assertEqual(passed, ok, problems)
                if mention:
                    self.assertIn(mention, " ".join(problems))
        _, _, first = soak.handler_check([a, once, once])
        self.assertEqual(first, {"Unsubscribe": [10, 9]})


class MemoryCheckTest(unittest.TestCase):
    def test_flat_after_the_warm_up(self):
        warm = [(t, 100 + 2 * t) for t in range(0, 60, 3)]  # quarantine filling
        flat = warm + [(t, 220 + (t % 7) - 3) for t in range(60, 600, 3)]
        leaking = warm + [(t, 220 + 0.1 * (t - 60)) for t in range(60, 600, 3)]
        r = soak.memory_check(flat, warmup_seconds=60)
        self.assertTrue(r["ok"], r)
        self.assertEqual(r["startMiB"], 100)
        self.assertLess(abs(r["growthMiB"]), 5)
        r = soak.memory_check(leaking, warmup_seconds=60)
        self.assertFalse(r["ok"])
        self.assertAlmostEqual(r["growthMiB"], 0.1 * 537, delta=1)
        self.assertAlmostEqual(r["slopeMiBPerMinute"], 6.0, places=3)
        r = soak.memory_check(warm[:1], warmup_seconds=0)
        self.assertFalse(r["ok"])
        self.assertIn("too few samples", r["reason"])


if __name__ == "__main__":
    unittest.main()
