"""Running matches through xboard under Xvfb, and reading what happened from the saved PGN.

Used by scripts/match and scripts/soak. A match is one xboard process in match mode; it runs in a
process group of its own, so that a time limit can end xboard, Xvfb and both engines together.
"""

import math
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

XBOARD = "/usr/games/xboard"
OUR_NAME = "Vornix"

# Opponents by the name a user gives; each speaks xboard natively (or through the given flags).
OPPONENTS = {
    # Debian's fairymax 5.0b crashes now and then on xboard's `computer` line; it does not with
    # address-space randomisation off.
    "fairymax": ["setarch", "-R", "/usr/games/fairymax"],
    "hoichess": ["/usr/games/hoichess", "-x"],
    "phalanx": ["/usr/games/phalanx"],
    "sjeng": ["/usr/games/sjeng"],
    "gnuchess": ["/usr/games/gnuchess", "-x"],
}

BOOK = "/usr/share/games/gnuchess/book.bin"


def parse_tc(text):
    """'40/30' = 40 moves in 30 s, repeating; '60' = 60 s sudden death; '60+1' = base plus increment.
    Returns (xboard flags, base seconds, moves per control or 0)."""
    m = re.fullmatch(r"(\d+)/(\d+)", text)
    if m:
        moves, secs = int(m.group(1)), int(m.group(2))
        return ["-mps", str(moves), "-tc", "%d:%02d" % divmod(secs, 60)], secs, moves
    m = re.fullmatch(r"(\d+)(?:\+(\d+(?:\.\d+)?))?", text)
    if m:
        secs = int(m.group(1))
        inc = m.group(2) or "0"
        return ["-tc", "%d:%02d" % divmod(secs, 60), "-inc", inc], secs, 0
    raise ValueError("time control must look like 40/30, 60 or 60+1, not %r" % text)


def engine_dir(base, name, with_book):
    """A working folder for one engine, holding book.bin when asked and when Debian's book exists."""
    d = os.path.join(base, name)
    os.makedirs(d, exist_ok=True)
    if with_book and os.path.exists(BOOK) and not os.path.exists(os.path.join(d, "book.bin")):
        os.symlink(BOOK, os.path.join(d, "book.bin"))
    return d


def run_match(first, second, games, tc, pgn, workdir, first_book=True, second_book=True, limit=None):
    """Plays `games` games between two engine command lines (lists), colours alternating, and saves
    them to pgn. Returns xboard's exit status, or None when the time limit ended it."""
    flags, base, moves = parse_tc(tc)
    if limit is None:
        # Each game can last both clocks and a little more; controls that repeat get several.
        per_game = 2 * base * (3 if moves else 1) + 30
        limit = games * per_game + 60
    dir_a = engine_dir(workdir, "first", first_book)
    dir_b = engine_dir(workdir, "second", second_book)
    cmd = [
        "xvfb-run", "-a", XBOARD,
        "-fcp", " ".join(first), "-fd", dir_a,
        "-scp", " ".join(second), "-sd", dir_b,
        "-mg", str(games), *flags,
        "-sgf", pgn, "-noGUI", "-autoflag", "-xexit", "-matchPause", "200",
        "-saveSettingsOnExit", "false",
        # No end-game tables here: without this xboard names its default folder, and Debian's
        # ethereal-chess dies on any Syzygy path that polyglot passes on.
        "-egtFormats", "",
        "-debug", "-nameOfDebugFile", os.path.join(workdir, "xboard.debug"),
    ]
    log = open(os.path.join(workdir, "xboard.log"), "w")
    proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True, cwd=workdir)
    try:
        return proc.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    finally:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                break
            time.sleep(1)
        proc.wait()
        log.close()


def read_pgn(path):
    """The games of a PGN file as dicts: white, black, result and the closing comment."""
    if not os.path.exists(path):
        return []
    text = open(path, errors="replace").read()
    games = []
    for chunk in re.split(r"(?=\[Event )", text):
        if not chunk.strip():
            continue
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', chunk, re.M))
        body = re.sub(r'^\[.*\]\s*$', "", chunk, flags=re.M)
        comments = re.findall(r"\{([^}]*)\}", body)
        games.append({
            "white": tags.get("White", "?"),
            "black": tags.get("Black", "?"),
            "result": tags.get("Result", "*"),
            "ending": comments[-1].strip() if comments else "",
            "moves": len(re.findall(r"\b\d+\.\s", body)),
        })
    return games


def debug_faults(workdir):
    """Games that xboard ended for an engine's fault, read from its debug log: some of them (a
    forfeit before the first move of a game) never reach the PGN. A list of (engine, kind, text),
    engine 'first' or 'second' (our scripts always start our engine first)."""
    path = os.path.join(workdir, "xboard.debug")
    if not os.path.exists(path):
        return []
    faults = []
    recent = []
    for line in open(path, errors="replace"):
        m = re.match(r"\d+ <(first |second): (.*)", line)
        if m:
            recent.append((m.group(1).strip(), m.group(2)))
            recent = recent[-6:]
            continue
        m = re.match(r"GameEnds\(\d+, (.*), \d+\)$", line.strip())
        if not m or m.group(1) == "(null)":
            continue
        text = m.group(1)
        low = text.lower()
        if "invalid move" in low or "illegal" in low:
            kind = "illegal"
        elif "on time" in low or "flag" in low:
            kind = "forfeit"
        elif any(w in low for w in ("exited", "crash", "error writing", "disconnect", "terminated")):
            kind = "crash"
        else:
            continue
        engine = None
        for who, said in reversed(recent):
            if kind == "illegal" and said.startswith("move "):
                engine = who
                break
        if engine is None:
            if "first" in low:
                engine = "first"
            elif "second" in low:
                engine = "second"
        faults.append((engine, kind, text))
    return faults


def classify(game, ours=OUR_NAME):
    """How the game went for our engine: 'win', 'draw' or 'loss', and the fault that lost it, if
    our engine caused the end: 'illegal', 'forfeit', 'crash', or None."""
    we_are_white = game["white"].startswith(ours)
    we_are_black = game["black"].startswith(ours)
    res = game["result"]
    if res == "1/2-1/2":
        outcome = "draw"
    elif res in ("1-0", "0-1"):
        white_won = res == "1-0"
        if we_are_white and we_are_black:
            outcome = "win"  # a game against itself is won by one of its sides
        else:
            outcome = "win" if white_won == we_are_white else "loss"
    else:
        outcome = "unfinished"

    ending = game["ending"].lower()
    fault = None
    # Ended by our own time limit on the whole match: xboard waits for an opponent that stopped
    # answering (it waits for a `pong`; our engine has no ping, so it is never waited for, and a
    # hang of ours shows as a loss on time). Not a fault of ours.
    if "xboard exit" in ending:
        return "unfinished", None
    loser_is_ours = outcome == "loss" or (we_are_white and we_are_black and res in ("1-0", "0-1"))
    if "illegal" in ending and loser_is_ours:
        fault = "illegal"
    elif ("on time" in ending or "forfeit" in ending or "flag" in ending) and loser_is_ours:
        fault = "forfeit"
    elif any(w in ending for w in ("crash", "exited", "error writing", "disconnect", "terminated")):
        fault = "crash" if (loser_is_ours or outcome == "unfinished") else None
    elif outcome == "unfinished":
        fault = "crash"
    return outcome, fault


def elo(wins, draws, losses):
    """Elo difference and its 95% margin from a score; None where the score is 0% or 100%."""
    n = wins + draws + losses
    if n == 0:
        return None, None
    s = (wins + 0.5 * draws) / n

    def to_elo(p):
        if p <= 0 or p >= 1:
            return None
        return -400.0 * math.log10(1.0 / p - 1.0)

    var = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * (0 - s) ** 2) / n
    se = math.sqrt(var / n)
    mid = to_elo(s)
    lo, hi = to_elo(s - 1.96 * se), to_elo(s + 1.96 * se)
    margin = None
    if mid is not None and lo is not None and hi is not None:
        margin = (hi - lo) / 2
    return mid, margin


def new_workdir(prefix):
    return tempfile.mkdtemp(prefix=prefix)


def have(program):
    return shutil.which(program) is not None or os.path.exists(program)
