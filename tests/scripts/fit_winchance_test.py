"""scripts/fit-winchance: which scores of a game are the engine's, and the fit of known curves."""
import importlib.machinery
import importlib.util
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "fit-winchance")
loader = importlib.machinery.SourceFileLoader("fit_winchance", SCRIPT)
fit = importlib.util.module_from_spec(importlib.util.spec_from_loader("fit_winchance", loader))
loader.exec_module(fit)

GAMES = """[White "Vornix Tolm 0204 KW"]
[Black "Stockfish 15.1"]
[Result "1-0"]

1. e4 e5 2. Nf3 {+0.25/10 0.3} Nc6 {-0.31/15 0.2} 3. Bb5 {+0.40/10 0.3}
( 3. Bc4 {+9.99/3 0.1} ) a6 {-0.20/14 0.1} 4. Ba4 {+1000.03/245} 1-0

[White "Fairy-Max 5.0b"]
[Black "Vornix Tolm 0204 KW"]
[Result "1/2-1/2"]
[SetUp "1"]
[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"]

1... Kd7 {-1.50/12 0.2} 2. e4 {+0.10/9 0.1} Ke6 {-0.75/13 0.3} 3. Kf2 {+0.20/9 0.1} 1/2-1/2

[White "Vornix Tolm 0204 KW"]
[Black "Vornix Tolm 0204 KW"]
[Result "0-1"]

1. e4 {+0.10/9 0.1} e5 {+0.10/9 0.1} 0-1

[White "Vornix Tolm 0204 KW"]
[Black "GNU Chess"]
[Result "*"]

1. e4 {+0.10/9 0.1} *
"""


class Observations(unittest.TestCase):
    def test_only_the_engines_own_scores_from_its_side(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "games.pgn")
            with open(path, "w") as f:
                f.write(GAMES)
            counts = {"games": 0, "games left out": 0, "moves": 0, "mate scores left out": 0,
                      "scores beyond the limit left out": 0}
            got = list(fit.observations([path], "Vornix", 2000, counts))
            # White's two scores of the first game (the variation's is not the game's, the mate
            # left out), black's two of the second, which starts with black to move. A game between
            # two of ours and one without a result are left out.
            self.assertEqual(got, [(25, 1.0), (40, 1.0), (-150, 0.5), (-75, 0.5)])
            self.assertEqual(counts["games"], 2)
            self.assertEqual(counts["games left out"], 2)
            self.assertEqual(counts["mate scores left out"], 1)

    def test_the_script_prints_the_data_size(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "games.pgn")
            with open(path, "w") as f:
                f.write(GAMES)
            out = subprocess.run([sys.executable, SCRIPT, path], capture_output=True, text=True)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertIn("games: 2 (left out: 2,", out.stdout)
            self.assertIn("scored moves: 4 (from won games 2, drawn 2, lost 0)", out.stdout)
            missing = subprocess.run([sys.executable, SCRIPT, os.path.join(tmp, "none.pgn")],
                                     capture_output=True, text=True)
            self.assertEqual(missing.returncode, 2)


class Fit(unittest.TestCase):
    def test_known_curves_are_found_again(self):
        # Results in the very shares of win = f(s - 100), loss = f(-s - 100) with k = 0.004,
        # 1000 games at each score: the fit finds k and d again.
        k, d = 0.004, 100.0
        data = {}
        for cp in range(-800, 801, 20):
            win, draw, loss = fit.wdl_of(k, d, cp)
            for y, share in ((1.0, win), (0.5, draw), (0.0, loss)):
                data[(cp, y)] = round(1000 * share)
        fk, fd = fit.minimise(lambda p: fit.wdl_nll(p, data), [0.006, 50.0], [0.002, 50.0])
        self.assertAlmostEqual(fk, k, delta=0.0001)
        self.assertAlmostEqual(fd, d, delta=2.0)
        # The winning-chance curve's slope: the expected score's logistic through the same data.
        (a,) = fit.minimise(lambda p: fit.chances_nll(p, data), [0.002], [0.001])
        expected = sum(n * y for (cp, y), n in data.items() if cp == 200) / sum(
            n for (cp, y), n in data.items() if cp == 200)
        self.assertLess(abs(fit.logistic(a * 200) - expected), 0.03)
        self.assertTrue(math.isfinite(fit.standard_errors(lambda p: fit.wdl_nll(p, data), [fk, fd],
                                                          [fk * 0.01, 1.0])[0]))


if __name__ == "__main__":
    unittest.main()
