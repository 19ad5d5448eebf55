#!/usr/bin/env python3
"""scripts/fairymax960: its board of the game, what it hands fairymax for a Chess960 castling, and
(where Debian's fairymax is installed) fairymax answering through it."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import threading
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
RELAY = os.path.join(SCRIPTS, "fairymax960")
sys.dont_write_bytecode = True


def load_relay():
    loader = importlib.machinery.SourceFileLoader("fairymax960", RELAY)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("fairymax960", loader))
    loader.exec_module(module)
    return module


fm = load_relay()


def board(fen):
    b = fm.Board()
    assert b.set_fen(fen)
    return b


class CastlingRightsTest(unittest.TestCase):
    CASES = [
        # (what, FEN, the castling rooks' files)
        ("Shredder-FEN letters", "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1",
         {("w", "K"): "h", ("w", "Q"): "a", ("b", "K"): "h", ("b", "Q"): "a"}),
        ("KQ names the outermost rook", "4k3/8/8/8/8/8/8/1R1K2RR w KQ - 0 1", {("w", "K"): "h", ("w", "Q"): "b"}),
        ("an X-FEN letter for the inner rook", "4k3/8/8/8/8/8/8/3K2RR w G - 0 1", {("w", "K"): "g"}),
        ("a letter with no rook on its file is dropped", "4k3/8/8/8/8/8/8/R3K3 w Ha - 0 1", {}),
        ("none", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}),
    ]

    def test_cases(self):
        for what, fen, rooks in self.CASES:
            with self.subTest(what):
                self.assertEqual(board(fen).rooks, rooks)


class MovesTest(unittest.TestCase):
    CASES = [
        # (what, FEN, moves, what fairymax is sent for the last move (None: the position after it),
        #  pieces expected after them)
        ("king side from e1 is the standard move", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", ["O-O"], "e1g1",
         {"g1": "K", "f1": "R"}),
        ("queen side as king takes rook, king standing on c1 after", "1k6/8/8/8/8/8/8/RK6 w A - 0 1", ["b1a1"],
         None, {"c1": "K", "d1": "R"}),
        ("king stays on g1, only the rook moves", "6k1/8/8/8/8/8/8/6KR w H - 0 1", ["O-O"], None,
         {"g1": "K", "f1": "R"}),
        ("king and rook cross", "1k6/8/8/8/8/8/8/KR6 w B - 0 1", ["O-O-O"], None, {"c1": "K", "d1": "R"}),
        ("black castles after a white move", "rk5r/8/8/8/8/8/P7/RK5R w HAha - 0 1", ["a2a3", "O-O"], None,
         {"g8": "k", "f8": "r", "a3": "P"}),
        ("en passant takes the pawn beside", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", ["e5d6"], "e5d6",
         {"d6": "P", "d5": None}),
        ("a promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", ["a7a8q"], "a7a8q", {"a8": "Q"}),
    ]

    def test_cases(self):
        for what, fen, moves, sent, pieces in self.CASES:
            with self.subTest(what):
                b = board(fen)
                for m in moves:
                    got = b.play(m)
                self.assertEqual(got, sent)
                for sq, piece in pieces.items():
                    self.assertEqual(b.squares.get(sq), piece, sq)

    def test_rights_end_with_a_move_from_or_to_the_squares(self):
        b = board("rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1")
        b.play("h1h8")  # takes black's king-side rook, and leaves white's own square
        self.assertEqual(b.rooks, {("w", "Q"): "a", ("b", "Q"): "a"})
        b.play("b8c8")  # black's king moves
        self.assertEqual(b.rooks, {("w", "Q"): "a"})

    def test_fairymax_castling_is_read_as_castling(self):
        b = board("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1")
        self.assertEqual(b.castling_of("e8c8"), "Q")
        self.assertIsNone(b.castling_of("e8d8"))

    def test_the_position_for_fairymax_with_black_to_move(self):
        b = board("1k6/8/8/8/8/8/8/KR6 b - - 0 1")
        self.assertEqual(b.edit_lines(), ["new", "force", "a2a3", "edit", "#", "Ka1", "Rb1", "c", "Kb8", "."])


@unittest.skipUnless(os.path.exists("/usr/games/fairymax"), "Debian's fairymax is not installed")
class RelayTest(unittest.TestCase):
    def test_fairymax_answers_a_chess960_castling(self):
        # White's king on b1 with its rook on a1 castles queen side: fairymax gets the position
        # after it and must answer with a move of black's.
        lines = ["xboard", "protover 2", "new", "variant fischerandom", "level 0 0:05 0", "force",
                 "setboard 4k2r/5ppp/8/8/8/8/8/RK6 w Ak - 0 1", "time 500", "otim 500", "O-O-O", "black", "go"]
        proc = subprocess.Popen([RELAY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        timer = threading.Timer(30, proc.kill)
        timer.start()
        proc.stdin.write("\n".join(lines) + "\n")
        proc.stdin.flush()
        out = []
        for line in proc.stdout:
            out.append(line.rstrip("\n"))
            if line.startswith("move "):
                break
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.wait()
        proc.stdout.close()
        timer.cancel()
        self.assertTrue(any('variants="normal,fischerandom,' in line for line in out), out)
        self.assertFalse(any("not supported" in line or "Illegal" in line or "Error" in line for line in out), out)
        self.assertRegex(out[-1], r"^move ([e-h][78][e-h][5-8]|O-O)$")

if __name__ == "__main__":
    unittest.main()
