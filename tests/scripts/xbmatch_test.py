#!/usr/bin/env python3
"""What each kind of game counts for in the match reports, and the ladder's rating fit."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import re
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)
sys.dont_write_bytecode = True
import xbmatch  # noqa: E402


def load_ladder():
    loader = importlib.machinery.SourceFileLoader("ladder", os.path.join(SCRIPTS, "ladder"))
    loader_def = importlib.util.spec_from_loader("ladder", loader)
    module = importlib.util.module_from_spec(loader_def)
    loader.exec_module(module)
    return module


def game(result, ending, first_white=True, moves=(30, 30), silent=(0.5, 0.5), started=True):
    return {"started": started, "result": result, "ending": ending, "text": ending,
            "first_white": first_white, "moves": {"first": moves[0], "second": moves[1]},
            "silent": {"first": silent[0], "second": silent[1]}}


class JudgeTest(unittest.TestCase):
    CASES = [
        # (what happened, game, self-play, expected)
        ("mate as white", game("1-0", "Xboard adjudication: Checkmate"), False, ("played", (1.0, None))),
        ("mate as black", game("1-0", "Xboard adjudication: Checkmate", first_white=False), False,
         ("played", (0.0, None))),
        ("draw", game("1/2-1/2", "Draw by repetition"), False, ("played", (0.5, None))),
        ("opponent slow on the clock", game("0-1", "Black wins on time", first_white=False), False,
         ("played", (1.0, None))),
        ("opponent silent, then flagged", game("1-0", "White wins on time", silent=(0.1, 9.0)), False,
         ("unplayed", "the opponent stopped answering")),
        ("opponent never moved", game("0-1", "Black wins on time", first_white=False, moves=(0, 0),
                                      silent=(0.0, 1.0)), False,
         ("unplayed", "the opponent stopped answering")),
        ("opponent crashed", game("1-0", "Xboard: Second chess program (Fairy-Max) exited unexpectedly"),
         False, ("unplayed", "the opponent crashed")),
        ("we lost on time", game("0-1", "Black wins on time", silent=(9.0, 0.1)), False,
         ("played", (0.0, "forfeit"))),
        ("we moved illegally", game("1-0", "Illegal move: e1g1", first_white=False), False,
         ("played", (0.0, "illegal"))),
        ("we crashed", game("0-1", "Xboard: First chess program (Vornix) exited unexpectedly"), False,
         ("played", (0.0, "crash"))),
        ("our second side flagged in self-play", game("1-0", "White wins on time", silent=(0.1, 9.0)), True,
         ("played", (1.0, "forfeit"))),
        ("xboard stopped mid-game", game("*", "xboard exit"), False,
         ("unplayed", "unfinished: xboard ended the game")),
        ("never started", game("*", "", started=False), False,
         ("unplayed", "not started: xboard ended the match early")),
    ]

    def test_cases(self):
        for what, g, self_play, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(xbmatch.judge(g, self_play), expected)

    def test_games_the_opponent_never_played_stay_out_of_the_score(self):
        t = xbmatch.Tally()
        for _, g, _, _ in self.CASES[:7]:
            t.add(g)
        self.assertEqual((t.w, t.d, t.l), (2, 1, 1))
        self.assertEqual(t.unplayed, {"the opponent stopped answering": 2, "the opponent crashed": 1})


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def pgn_game(round_, white, black, result):
    return ('[Event "m"]\n[Round "%d"]\n[White "%s"]\n[Black "%s"]\n[Result "%s"]\n\n'
            '1. e4 e5 {Xboard adjudication: Checkmate} %s\n\n' % (round_, white, black, result, result))


class GamesOfTest(unittest.TestCase):
    def test_the_first_engine_is_scored_by_its_place_also_against_itself(self):
        # xboard gives the first engine white in odd rounds, and white wins both games here: one
        # win and one loss for the first engine, whether the names tell the sides apart or not.
        with tempfile.TemporaryDirectory() as d:
            write(d, "xboard.debug", "".join(
                "%d >first : computer\n%d <first : move e2e4\nGameEnds(26, Checkmate, 4)\n" % (r, r)
                for r in (1, 2)))
            for first, second in (("Vornix", "Fairy-Max 5.0b"), ("Vornix", "Vornix")):
                with self.subTest(second):
                    write(d, "games.pgn", pgn_game(1, first, second, "1-0") + pgn_game(2, second, first, "1-0"))
                    t = xbmatch.Tally()
                    for g in xbmatch.games_of(d, os.path.join(d, "games.pgn"), 2):
                        t.add(g)
                    self.assertEqual((t.w, t.d, t.l), (1, 0, 1))


class StallTest(unittest.TestCase):
    # The opponent (second, black) answers e2e4, then on its next turn prints one thinking line
    # and stays silent until its flag falls. xboard's line for the flag has no time; the `result`
    # it sends at once has. In the other log the opponent thinks aloud to the end and flags: slow,
    # but playing.
    START = ["100 >first : computer", "150 >first : go", "200 <first : move e2e4",
             "210 >second: e2e4", "400 <second: move e7e5", "410 >first : e7e5",
             "600 <first : move g1f3", "610 >second: g1f3", "620 <second: 1 0 0 1 a7a6"]
    STALLED = START + ["GameEnds(26, White wins on time, 4)",
                       "10620 >first : result 1-0 {White wins on time}",
                       "10620 >second: result 1-0 {White wins on time}"]
    THINKING = START + ["9000 <second: 5 12 900 40000 a7a6", "10400 <second: 6 15 1040 52000 a7a6",
                        "GameEnds(26, White wins on time, 4)",
                        "10620 >first : result 1-0 {White wins on time}"]

    def judged(self, log):
        with tempfile.TemporaryDirectory() as d:
            write(d, "xboard.debug", "\n".join(log) + "\n")
            write(d, "games.pgn", '[Event "m"]\n[Round "1"]\n[White "Vornix"]\n[Black "Sulker"]\n'
                  '[Result "1-0"]\n\n1. e4 e5 2. Nf3 {White wins on time} 1-0\n\n')
            games = xbmatch.games_of(d, os.path.join(d, "games.pgn"), 1)
            t = xbmatch.Tally()
            t.add(games[0])
            return games[0], t

    def test_an_opponent_silent_until_its_flag_fell_never_played_the_game(self):
        g, t = self.judged(self.STALLED)
        self.assertAlmostEqual(g["silent"]["second"], 10.0)
        self.assertAlmostEqual(g["silent"]["first"], 10.02)
        self.assertEqual((t.w, t.d, t.l), (0, 0, 0))
        self.assertEqual(t.unplayed, {xbmatch.STOPPED: 1})
        self.assertEqual(t.left, ["round 1: the opponent stopped answering, silent 10.0 s when its flag fell"])

    def test_an_opponent_that_thought_aloud_to_its_flag_lost_on_time(self):
        g, t = self.judged(self.THINKING)
        self.assertAlmostEqual(g["silent"]["second"], 0.22)
        self.assertEqual((t.w, t.d, t.l, t.left), (1, 0, 0, []))


class PonderHitsTest(unittest.TestCase):
    def test_guesses_against_the_moves_that_came(self):
        with tempfile.TemporaryDirectory() as d:
            write(d, "xboard.debug", "\n".join([
                "10 <first : # pondering on e7e5",
                "11 >first : time 100",  # lines between do not end the guess
                "12 >first : usermove 12 >first : e7e5",  # a hit, logged in two pieces
                "20 <first : # pondering on g8f6",
                "21 >first : usermove 21 >first : b8c6",  # a miss
                "30 <first : # pondering on d7d5",
                "31 >first : new",  # the game ended: no move came
                "40 <first : # pondering on a7a6",
                "41 >second: usermove 41 >second: a7a6",  # sent to the other engine
                "42 >first : usermove 42 >first : a7a6",
                ""]))
            # Our engine in UCI mode through polyglot, as xboard's second engine.
            write(d, "second.log", "\n".join([
                "1.0 Adapter->Engine: go wtime 9741 btime 9060 ponder",
                "1.5 Adapter->Engine: ponderhit",
                "2.0 Adapter->Engine: go ponder wtime 9000 btime 8000",
                "2.1 Adapter->Engine: stop",
                "3.0 Adapter->Engine: go wtime 9000 btime 8000",
                ""]))
            self.assertEqual(xbmatch.ponder_hits(d), {"first": [4, 2], "second": [2, 1]})


class MoveTimesTest(unittest.TestCase):
    def test_each_move_from_the_last_line_sent_to_its_engine(self):
        with tempfile.TemporaryDirectory() as d:
            write(d, "xboard.debug", "\n".join([
                "1 >first : new",
                "1 >first : level 0 0:10 0.1",
                "1 >second: new",
                # An opening of one move a side in force mode, to our engine with usermove, to the
                # other without.
                "2 >first : usermove 2 >first : e2e4",
                "2 >first : usermove 2 >first : e7e5",
                "2 >second: e2e4",
                "2 >second: e7e5",
                "100 >first : time 1000",
                "100 >first : otim 1000",
                "110 >first : go",
                "610 <first : move g1f3",  # white's second move: 0.5 s
                "611 >second: time 1000",
                "612 >second: g1f3",
                "612 >second: go",
                "912 <second: move b8c6",  # 0.3 s
                "920 >first : usermove 920 >first : b8c6",
                "921 <first : # a comment line",
                "1420 <first : move f1b5",  # white's third move: 0.5 s
                "2000 >first : new",  # the next game
                "2001 >first : go",
                "2201 <first : move d2d4",
                ""]))
            games = xbmatch.move_times(d)
            self.assertEqual(games, [[("first", 2, 0.5), ("second", 2, 0.3), ("first", 3, 0.5)],
                                     [("first", 1, 0.2)]])
            use = xbmatch.time_use(games, ranges=((1, 2), (3, 80)))
            self.assertEqual(use[("first", 1, 2)], (2, 0.7, 0.5))
            self.assertEqual(use[("first", 3, 80)], (1, 0.5, 0.5))
            self.assertEqual(use[("second", 1, 2)], (1, 0.3, 0.3))
            # The clock after a move: the `time` before it, less the move, plus the increment; a
            # move with no `time` before it has no clock.
            left = xbmatch.clocks_left(d)
            self.assertEqual(len(left), 1)
            self.assertAlmostEqual(left[0]["first"][0], 9.6)
            self.assertEqual(len(left[0]["first"]), 1)
            self.assertAlmostEqual(left[0]["second"][0], 9.8)


class OpeningsTest(unittest.TestCase):
    def test_a_copy_from_any_opening_goes_round(self):
        with tempfile.TemporaryDirectory() as d:
            games = ['[Event "%s"]\n[Result "*"]\n\n1. e4 e5 *\n\n' % name for name in "ABC"]
            write(d, "all.pgn", "".join(games))
            copy = xbmatch.openings_from(os.path.join(d, "all.pgn"), 4, d)
            self.assertEqual(open(copy).read(), games[1] + games[2] + games[0])
            self.assertEqual(xbmatch.count_openings(copy), 3)


class Chess960Test(unittest.TestCase):
    def test_arrays_by_their_numbers(self):
        for number, back_rank in ((0, "BBQNNRKR"), (100, "QBBNRNKR"), (361, "NRKBBRQN"), (518, "RNBQKBNR"),
                                  (959, "RKRNNQBB")):
            with self.subTest(number):
                self.assertEqual(xbmatch.chess960_array(number), "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1" % (
                    back_rank.lower(), back_rank))

    def test_the_960_arrays_are_all_different_and_all_by_the_rules(self):
        ranks = {xbmatch.chess960_array(n).split("/")[-1].split()[0] for n in range(960)}
        self.assertEqual(len(ranks), 960)
        for rank in ranks:
            self.assertEqual(sorted(rank), sorted("RNBQKBNR"))
            self.assertLess(rank.index("R"), rank.index("K"))
            self.assertLess(rank.index("K"), rank.rindex("R"))
            self.assertNotEqual(rank.index("B") % 2, rank.rindex("B") % 2)

    def test_a_seed_draws_the_same_arrays_however_many_are_asked(self):
        first = xbmatch.chess960_numbers(7, 50)
        self.assertEqual(xbmatch.chess960_numbers(7, 10), first[:10])
        self.assertEqual(len(set(first)), 50)
        self.assertNotEqual(xbmatch.chess960_numbers(8, 10), first[:10])
        self.assertEqual(sorted(xbmatch.chess960_numbers(7, 960)), list(range(960)))

    def test_the_match_flags_hold_each_array_in_a_position_file(self):
        with tempfile.TemporaryDirectory() as d:
            flags = xbmatch.chess960_flags([0, 518], d)
            self.assertEqual(flags[:2], ["-variant", "fischerandom"])
            self.assertEqual(flags[-2:], ["-lpi", "-2"])  # each position twice
            self.assertEqual(open(flags[flags.index("-lpf") + 1]).read().splitlines(),
                             [xbmatch.chess960_array(0), xbmatch.chess960_array(518)])

    def test_only_opponents_that_play_it(self):
        self.assertEqual(xbmatch.chess960_opponent(xbmatch.stockfish(1800)), xbmatch.stockfish(1800))
        self.assertTrue(xbmatch.chess960_opponent(xbmatch.OPPONENTS["fairymax"])[0].endswith("fairymax960"))
        self.assertIsNone(xbmatch.chess960_opponent(xbmatch.OPPONENTS["hoichess"]))


class RatingFitTest(unittest.TestCase):
    def test_even_scores_give_the_levels_own_rating(self):
        ladder = load_ladder()
        t = xbmatch.Tally()
        t.points = [1.0, 0.0, 0.5, 0.5]
        rating, margin = ladder.fit_rating([(1800, t)])
        self.assertAlmostEqual(rating, 1800, delta=1)
        self.assertGreater(margin, 0)

    def test_scores_between_two_levels_fall_between_them(self):
        ladder = load_ladder()
        strong, weak = xbmatch.Tally(), xbmatch.Tally()
        strong.points = [1.0] * 8 + [0.0] * 2   # 80% against 1500
        weak.points = [1.0] * 2 + [0.0] * 8     # 20% against 2100
        rating, _ = ladder.fit_rating([(1500, strong), (2100, weak)])
        self.assertAlmostEqual(rating, 1800, delta=1)

    def test_all_won_has_no_estimate(self):
        ladder = load_ladder()
        t = xbmatch.Tally()
        t.points = [1.0] * 6
        self.assertEqual(ladder.fit_rating([(2400, t)]), (None, None))


class LadderEngineTest(unittest.TestCase):
    def test_uci_engine_runs_through_polyglot_holding_its_threads(self):
        ladder = load_ladder()
        with tempfile.TemporaryDirectory() as d:
            self.assertEqual(ladder.engine_command("/x/vornix64", d), ["/x/vornix64"])
            engine = ladder.absolute_engine("uci:build/vornix64,Threads=4")
            self.assertEqual(engine, "uci:" + os.path.abspath("build/vornix64") + ",Threads=4")
            self.assertEqual(ladder.engine_path(engine), os.path.abspath("build/vornix64"))
            command = ladder.engine_command(engine, d)
            ini = open(command[-1]).read()
            self.assertRegex(ini, r"EngineCommand = \S*uci-fixed-option Threads 4 \S*build/vornix64\n")
            self.assertIn("Threads = 4\n", ini)


def results_file(path, header, games):
    """A ladder's results.tsv: header keys and values, then (opponent, points, note) per game."""
    with open(path, "w") as f:
        for key, value in header:
            f.write("# %s\t%s\n" % (key, value))
        f.write("opponent\tmatch\tround\tours\tresult\tpoints\tnote\n")
        for i, (name, points, note) in enumerate(games):
            f.write("%s\tm%02d\t%d\twhite\t*\t%s\t%s\n" % (name, i // 2, 1 + i % 2, points, note))


def run_ladder(ladder, *argv):
    """ladder's main with these arguments: (exit status, what it printed)."""
    old = sys.argv
    sys.argv = ["ladder"] + list(argv)
    out = io.StringIO()
    try:
        with contextlib.redirect_stdout(out):
            status = ladder.main()
    finally:
        sys.argv = old
    return status, out.getvalue()


class CalibrationReportTest(unittest.TestCase):
    HEAD = [("engine", "/x/build/vornix64"), ("commit", "abc1234"), ("tc", "40/60"), ("planned", "10"),
            ("unfinished", "0"), ("elo", "1000,1500,1700"), ("anchors", "hoichess=1336")]
    GAMES = (
        # 1500: even against stockfish at 1500.
        [("elo1500:stockfish-1500", p, "-") for p in ("1", "0") * 5] +
        # 1000: even against stockfish's lowest level and the anchor, one game the anchor never
        # played, one lost on time: far above the level asked.
        [("elo1000:stockfish-1350", p, "-") for p in ("1", "0") * 5] +
        [("elo1000:hoichess", p, "-") for p in ("1", "0") * 4 + ("1",)] +
        [("elo1000:hoichess", "0", "forfeit"), ("elo1000:hoichess", "-", "the opponent stopped answering")] +
        # 1700: every game won, no estimate.
        [("elo1700:stockfish-1700", "1", "-")] * 4)

    def table_rows(self, text):
        return {int(line.split("|")[1]): [c.strip() for c in line.split("|")[2:-1]]
                for line in text.splitlines() if re.match(r"\| \d+ \|", line)}

    def test_each_level_measured_from_its_own_games(self):
        ladder = load_ladder()
        with tempfile.TemporaryDirectory() as d:
            results_file(os.path.join(d, "in.tsv"), self.HEAD, self.GAMES)
            status, printed = run_ladder(ladder, "--from", os.path.join(d, "in.tsv"), "--out", os.path.join(d, "a"))
            self.assertEqual(status, 1)  # the forfeit is ours
            table = open(os.path.join(d, "a", "table.md")).read()
            self.assertEqual(self.table_rows(table), {
                # 10 games at 50% against one level: that level, 1.96 * sqrt(10/4) / (10/4 * ln 10/400).
                1500: ["stockfish-1500", "10", "5/0/5", "5.0/10 (50.0%)", "1500 ± 215", "yes (+0)"],
                1000: ["stockfish-1350, hoichess (1336)", "20", "10/0/10", "10.0/20 (50.0%)",
                       "1343 ± 152", "no (+343)"],
                1700: ["stockfish-1700", "4", "4/0/0", "4.0/4 (100.0%)", "no estimate (every game won)", "-"],
            })
            self.assertIn("left out at 1000, hoichess: 1 the opponent stopped answering", table)
            self.assertIn("our faults: 0 illegal moves, 1 time forfeits, 0 crashes", table)
            self.assertIn("within their 95% margin of the level asked: 1 of 2", table)
            self.assertIn(table, printed)
            # The results written again make the same table; a new rating for the anchor moves
            # only the level it plays at.
            run_ladder(ladder, "--from", os.path.join(d, "a", "results.tsv"), "--out", os.path.join(d, "b"))
            self.assertEqual(open(os.path.join(d, "b", "table.md")).read(), table)
            run_ladder(ladder, "--from", os.path.join(d, "in.tsv"), "--out", os.path.join(d, "c"),
                       "--anchor", "hoichess=1136")
            rows = self.table_rows(open(os.path.join(d, "c", "table.md")).read())
            self.assertEqual(rows[1000][0], "stockfish-1350, hoichess (1136)")
            self.assertNotEqual(rows[1000][4], "1343 ± 152")
            self.assertEqual(rows[1500][4], "1500 ± 215")

    def test_a_chess960_run_names_its_seed_and_refuses_other_opponents(self):
        ladder = load_ladder()
        head = [("engine", "/x/build/vornix64"), ("commit", "abc1234"), ("tc", "10+0.1"), ("planned", "2"),
                ("unfinished", "0"), ("chess960", "seed 9")]
        with tempfile.TemporaryDirectory() as d:
            results_file(os.path.join(d, "in.tsv"), head, [("stockfish-1800", "1", "-"), ("stockfish-1800", "0", "-")])
            run_ladder(ladder, "--from", os.path.join(d, "in.tsv"), "--out", os.path.join(d, "a"))
            table = open(os.path.join(d, "a", "table.md")).read()
            self.assertIn("10+0.1, 2 games per opponent planned, Chess960 arrays from seed 9\n", table)
            self.assertIn("# chess960\tseed 9\n", open(os.path.join(d, "a", "results.tsv")).read())
        status, printed = run_ladder(ladder, "--chess960", "--opponents", "stockfish-1800,hoichess", "/x/vornix64")
        self.assertEqual(status, 2)
        self.assertIn("hoichess does not play Chess960", printed)

    def test_the_published_ladder_reads_as_before(self):
        ladder = load_ladder()
        doc = os.path.join(SCRIPTS, "..", "doc", "ladder")
        with tempfile.TemporaryDirectory() as d:
            run_ladder(ladder, "--from", os.path.join(doc, "results.tsv"), "--out", d)
            self.assertEqual(open(os.path.join(d, "table.md")).read(), open(os.path.join(doc, "table.md")).read())


if __name__ == "__main__":
    unittest.main()
