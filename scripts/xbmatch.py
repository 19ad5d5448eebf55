"""Running matches through xboard under Xvfb, and reading what happened in each game.

Used by scripts/match, scripts/ladder and scripts/soak. A match is one xboard process in match mode;
it runs in a process group of its own, so that a time limit can end xboard, Xvfb and both engines
together. Our engine is always xboard's first engine, the opponent its second.

What happened is read from two places: xboard's debug log, which has every game that was started
(a game lost before its first move never reaches the PGN) and when each engine last spoke, and the
PGN, which has the result and the closing comment of every game with at least one move.
"""

import math
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import uciengines

XBOARD = "/usr/games/xboard"
OUR_NAME = "Vornix"
BOOK = "/usr/share/games/gnuchess/book.bin"

# Opponents by the name a user gives; each speaks xboard natively (or through the given flags).
OPPONENTS = {
    # Debian's fairymax 5.0b crashes now and then on xboard's `computer` line; it does not with
    # address-space randomisation off.
    "fairymax": ["setarch", "-R", "/usr/games/fairymax"],
    "hoichess": ["/usr/games/hoichess", "-x"],
    "phalanx": ["/usr/games/phalanx"],
    # Phalanx at its easiest level, without its learning file: a player far below the others,
    # for the strength limit's lowest levels.
    "phalanx-easy": ["/usr/games/phalanx", "-l-", "-e", "100"],
    "sjeng": ["/usr/games/sjeng"],
    # `gnuchess -x` stops answering after its first `go` under xboard; its UCI mode through
    # polyglot plays.
    "gnuchess": ("uci",) + uciengines.UCI_OPPONENTS["gnuchess-uci"],
}

# An opponent that has been silent this long when it loses on time has stopped answering: the
# engines we play print a line at least every few seconds while they think.
SILENT_SECONDS = 5.0
STOPPED = "the opponent stopped answering"


def stockfish(elo):
    """Debian's stockfish held to a rating on its own scale (UCI_Elo, 1350 to 2850)."""
    engine, options = uciengines.UCI_OPPONENTS["stockfish"]
    return ("uci", engine, dict(options, UCI_LimitStrength="true", UCI_Elo=str(elo)))


def command(opponent, workdir, name="second", log=False):
    """The command line (a list) that starts an opponent: a list is used as it is; a UCI engine
    ("uci", COMMAND, OPTIONS) gets a polyglot ini file in workdir, NAME.ini (first or second, the
    engine's place in xboard), and with log its polyglot log NAME.log."""
    if not isinstance(opponent, tuple):
        return list(opponent)
    _, engine, options = opponent
    return uciengines.polyglot_command(engine, options, workdir, name, log)


def program_of(opponent):
    """The program that must be installed for an opponent."""
    if isinstance(opponent, tuple):
        return opponent[1].split()[0]
    return opponent[-1] if opponent[0] == "setarch" else opponent[0]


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


def ponder_flags(ponder):
    """xboard's flags for pondering: 'on' (-ponder: xboard sends `hard` to both engines before each
    game) or 'off' (-xponder: `easy`)."""
    return {"on": ["-ponder"], "off": ["-xponder"]}[ponder]


def run_match(first, second, games, tc, pgn, workdir, first_book=True, second_book=True, limit=None,
              extra=(), ponder="off"):
    """Plays `games` games between two engine command lines (lists), colours alternating, and saves
    them to pgn. extra: more xboard flags; ponder: 'on' or 'off' (ponder_flags). Returns xboard's
    exit status, or None when the time limit ended it."""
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
        # One search thread unless an engine is given its own: xboard sends one cores setting to
        # both engines, and without this it would send what a user's settings file holds.
        "-smpCores", "1",
        "-mg", str(games), *flags, *extra,
        # No pondering unless asked: each game then takes one processor, and no engine thinks on
        # the other's time. With it, a game keeps two processors busy.
        *ponder_flags(ponder),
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
    """The games of a PGN file as dicts: round, white, black, result and the closing comment."""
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
            "round": int(tags["Round"]) if tags.get("Round", "").isdigit() else None,
            "white": tags.get("White", "?"),
            "black": tags.get("Black", "?"),
            "result": tags.get("Result", "*"),
            "ending": comments[-1].strip() if comments else "",
            "moves": len(re.findall(r"\b\d+\.\s", body)),
        })
    return games


CRASH_WORDS = ("crash", "exited", "error writing", "disconnect", "terminated", "killed")


def read_log(workdir):
    """The games xboard started, from its debug log: a list of dicts with round (from 1), text (how
    xboard ended it, None if it never did), code, culprit of an illegal move ('first', 'second' or
    None), moves made by each engine and how long each had been silent when the game ended.

    Only the lines to and from the engines carry a time (milliseconds since xboard started). The
    line where xboard ends a game (a flag fell, a mate) has none: the game ended at the next timed
    line, the `result` xboard sends both engines at once, not at the last line before it, which
    may be the very engine that then stayed silent until its flag fell."""
    path = os.path.join(workdir, "xboard.debug")
    if not os.path.exists(path):
        return []
    games = []
    game = None
    ending = None  # the game whose end waits for its time
    stamp = 0
    last_said = {}

    def end_at(g, when):
        g["end"] = when
        g["silent"] = {w: (when - last_said.get(w, 0)) / 1000.0 for w in ("first", "second")}

    for line in open(path, errors="replace"):
        m = re.match(r"(\d+) ([<>])(first |second): ?(.*)", line)
        if m:
            stamp = int(m.group(1))
            if ending is not None:
                end_at(ending, stamp)
                ending = None
            who, said = m.group(3).strip(), m.group(4)
            if m.group(2) == ">" and said.strip() == "computer" and who == "first":
                game = {"round": len(games) + 1, "text": None, "code": None, "culprit": None,
                        "moves": {"first": 0, "second": 0}, "silent": {}, "last_mover": None}
                games.append(game)
            elif m.group(2) == "<":
                last_said[who] = stamp
                if game is not None and game["text"] is None and said.startswith("move "):
                    game["moves"][who] += 1
                    game["last_mover"] = who
            continue
        m = re.match(r"GameEnds\((\d+), (.*), \d+\)$", line.strip())
        if m and game is not None and game["text"] is None and m.group(2) != "(null)":
            game["text"], game["code"] = m.group(2), int(m.group(1))
            game["culprit"] = game["last_mover"]
            ending = game
    if ending is not None:  # the log stops at the end: its last time is the nearest
        end_at(ending, stamp)
    return games


def games_of(workdir, pgn, requested):
    """Every game of a match, in order: what the log says, with the PGN's result where it has the
    game, and the games xboard never started. Each dict gets 'first_white' and 'result'."""
    logged = {g["round"]: g for g in read_log(workdir)}
    saved = {g["round"]: g for g in read_pgn(pgn) if g["round"] is not None}
    games = []
    for r in range(1, requested + 1):
        g = dict(logged.get(r, {"round": r, "text": None, "code": None, "culprit": None,
                                 "moves": {"first": 0, "second": 0}, "silent": {}}))
        g["started"] = r in logged
        g["first_white"] = r % 2 == 1  # xboard alternates colours, our engine white first
        p = saved.get(r)
        if p is not None:
            # The names tell the sides apart unless our engine plays itself; then the round does.
            ours = (p["white"].startswith(OUR_NAME), p["black"].startswith(OUR_NAME))
            if ours[0] != ours[1]:
                g["first_white"] = ours[0]
            g["result"] = p["result"]
            g["ending"] = p["ending"]
        else:
            # xboard's codes: 26 white wins, 27 black wins, 28 drawn.
            g["result"] = {26: "1-0", 27: "0-1", 28: "1/2-1/2"}.get(g["code"], "*")
            g["ending"] = g["text"] or ""
        games.append(g)
    return games


def ponder_hits(workdir):
    """How often each engine's guess at the opponent's reply was right, as {engine: [pondered, hits]},
    engine 'first' or 'second'. An xboard engine of ours says "# pondering on MOVE" (xboard's debug
    log has it); a hit is when the next move it is sent is that move. A UCI engine through polyglot:
    its `go ... ponder` and `ponderhit` lines in the polyglot log NAME.log (command's log)."""
    counts = {}
    path = os.path.join(workdir, "xboard.debug")
    guess = {}
    if os.path.exists(path):
        with open(path, errors="replace") as f:
            for line in f:
                m = re.match(r"\d+ <(first |second): # pondering on (\S+)", line)
                if m:
                    who = m.group(1).strip()
                    guess[who] = m.group(2)
                    counts.setdefault(who, [0, 0])[0] += 1
                    continue
                # xboard logs "usermove " and the move as two writes: "T >first : usermove T >first : e2e4".
                m = re.match(r"\d+ >(first |second): (?:usermove (?:\d+ >(?:first |second): )?)?(\S+)", line)
                if m and m.group(1).strip() in guess:
                    who, sent = m.group(1).strip(), m.group(2)
                    if re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", sent):
                        counts[who][1] += guess.pop(who) == sent
                    elif sent in ("new", "force", "result", "undo", "remove", "setboard", "quit"):
                        guess.pop(who)
    for who in ("first", "second"):
        log = os.path.join(workdir, who + ".log")
        if not os.path.exists(log):
            continue
        c = counts.setdefault(who, [0, 0])
        with open(log, errors="replace") as f:
            for line in f:
                if "Adapter->Engine: go " in line and line.rstrip().endswith(" ponder") or \
                        "Adapter->Engine: go ponder" in line:
                    c[0] += 1
                elif "Adapter->Engine: ponderhit" in line:
                    c[1] += 1
    return counts


def opening_flags(openings):
    """xboard's flags that start each game from the next opening of a PGN file, each opening twice
    (colours swapped by the match's alternation): `-lgf FILE -lgi -2`."""
    return ["-lgf", os.path.abspath(openings), "-lgi", "-2"]


def openings_from(path, start, workdir):
    """A copy of a PGN file of openings, in workdir, that begins with its game number start
    (counted from 0, taken modulo the number of games) and goes round to the games before it:
    matches of a few games each then play different openings with opening_flags."""
    games = [g for g in re.split(r"(?=\[Event )", open(path).read()) if g.strip()]
    start %= len(games)
    copy = os.path.join(workdir, "openings.pgn")
    with open(copy, "w") as f:
        f.write("".join(g if g.endswith("\n\n") else g.rstrip("\n") + "\n\n" for g in games[start:] + games[:start]))
    return copy


def count_openings(path):
    return sum(1 for line in open(path) if line.startswith("[Event "))


MOVE_TEXT = re.compile(r"(?:[a-h][1-8][a-h][1-8][qrbn]?|O-O(?:-O)?)$")  # castling in Chess960 as O-O


DEBUG_LINE = re.compile(r"(\d+) ([<>])(first |second): ?(.*)")


def debug_lines(workdir):
    """The lines between xboard and its engines in xboard's debug log of workdir, in order, as
    (milliseconds, '>' for sent to the engine or '<' for from it, 'first' or 'second', the text);
    none when there is no log."""
    path = os.path.join(workdir, "xboard.debug")
    if not os.path.exists(path):
        return
    with open(path, errors="replace") as f:
        for line in f:
            m = DEBUG_LINE.match(line.rstrip("\n"))
            if m:
                yield int(m.group(1)), m.group(2), m.group(3).strip(), m.group(4).strip()


def move_times(workdir):
    """The seconds each engine took on each of its moves, from xboard's debug log: one list per
    game (from each `new` xboard sends the first engine) of (engine, move number, seconds), engine
    'first' or 'second'. The move number is the game's, the moves of a loaded opening counted; a
    move's time runs from the last line xboard sent that engine before the move (the opponent's
    move or `go`) to the engine's move line, as xboard's clock counts it."""
    games = []
    plies = {"first": 0, "second": 0}
    last_sent = {}
    current = None
    for stamp, way, who, said in debug_lines(workdir):
        if way == ">":
            last_sent[who] = stamp
            if said == "new":
                plies[who] = 0
                if who == "first":
                    current = []
                    games.append(current)
                continue
            # "usermove " and the move come as two writes: "usermove T >first : e2e4".
            sent = re.sub(r"^usermove (?:\d+ >(?:first |second): )?", "", said)
            if MOVE_TEXT.match(sent):
                plies[who] += 1
        elif said.startswith("move ") and MOVE_TEXT.match(said[5:].strip()):
            if current is not None and who in last_sent:
                current.append((who, plies[who] // 2 + 1, (stamp - last_sent[who]) / 1000.0))
            plies[who] += 1
    return [g for g in games if g]


def clocks_left(workdir):
    """Each engine's clock after each of its moves, from xboard's debug log: one dict per game (from
    each `new` xboard sends the first engine), engine 'first' or 'second' to a list of seconds. A
    move's clock is the `time` xboard sent the engine before it, less the move's time (as move_times
    counts it) plus the increment of the `level` sent; the time a repeating control adds at its last
    move is not counted."""
    games = []
    inc = 0.0
    clock = {}
    sent = {}
    current = None
    for stamp, way, who, said in debug_lines(workdir):
        if way == ">":
            sent[who] = stamp
            if said == "new" and who == "first":
                current = {}
                games.append(current)
                clock = {}
            elif said.startswith("level "):
                words = said.split()
                try:
                    inc = float(words[3]) if len(words) > 3 else 0.0
                except ValueError:
                    inc = 0.0
            elif re.fullmatch(r"time -?\d+", said):
                clock[who] = int(said.split()[1]) / 100.0
        elif said.startswith("move ") and MOVE_TEXT.match(said[5:].strip()):
            if current is not None and who in clock:
                current.setdefault(who, []).append(clock.pop(who) - (stamp - sent[who]) / 1000.0 + inc)
    return [g for g in games if g]


def time_use(games, ranges=((5, 40), (41, 80))):
    """For each engine and each range of move numbers: (moves, seconds in all, longest move)."""
    use = {}
    for game in games:
        for who, number, seconds in game:
            for lo, hi in ranges:
                if lo <= number <= hi:
                    n, total, longest = use.get((who, lo, hi), (0, 0.0, 0.0))
                    use[(who, lo, hi)] = (n + 1, total + seconds, max(longest, seconds))
    return use


def time_use_lines(games, names=(("first", "ours"), ("second", "opponent")), ranges=((5, 40), (41, 80))):
    """Lines of the time a move each engine took over each range of move numbers."""
    use = time_use(games, ranges)
    lines = []
    for who, label in names:
        parts = []
        for lo, hi in ranges:
            n, total, longest = use.get((who, lo, hi), (0, 0.0, 0.0))
            parts.append("moves %d-%d: %d moves, %.1f s, %.2f s a move, longest %.2f s" % (
                lo, hi, n, total, total / n if n else 0.0, longest))
        lines.append("time used (%s): %s" % (label, "; ".join(parts)))
    return lines


def judge(game, self_play=False):
    """What a game counts for. Returns (kind, detail):
    ('played', (points of the first engine, our fault or None)) for a game played out, where our
    fault is 'illegal', 'forfeit' or 'crash' when our engine lost it that way (in self-play either
    side is ours);
    ('unplayed', reason) for a game the opponent never played: it stopped answering, crashed, or
    xboard ended (or never started) the game."""
    if not game["started"]:
        return "unplayed", "not started: xboard ended the match early"
    res = game["result"]
    ending = (game["ending"] or "").lower()
    text = (game["text"] or "").lower()
    if res not in ("1-0", "0-1", "1/2-1/2") or "xboard exit" in ending:
        return "unplayed", "unfinished: xboard ended the game"
    if res == "1/2-1/2":
        return "played", (0.5, None)
    white_won = res == "1-0"
    first_won = white_won == game["first_white"]
    loser = "second" if first_won else "first"
    ours = ("first", "second") if self_play else ("first",)
    why = ending + " " + text
    if "illegal" in why or "invalid move" in why:
        kind = "illegal"
    elif "on time" in why or "flag" in why or "forfeit" in why:
        kind = "forfeit"
    elif any(w in why for w in CRASH_WORDS):
        kind = "crash"
    else:
        kind = None
    if kind and loser not in ours:
        if kind == "crash":
            return "unplayed", "the opponent crashed"
        if kind == "forfeit" and (game["moves"].get(loser, 0) == 0
                                  or game["silent"].get(loser, 0) >= SILENT_SECONDS):
            return "unplayed", STOPPED
        kind = None
    return "played", (1.0 if first_won else 0.0, kind if loser in ours else None)


def left_out_note(game, why):
    """A line on a game left out of the score: its round, why, and for an opponent that stopped
    answering how long it had been silent when its flag fell."""
    note = why if game.get("round") is None else "round %d: %s" % (game["round"], why)
    if why == STOPPED:
        if game["moves"].get("second", 0) == 0:
            note += ", without a move"
        elif "second" in game["silent"]:
            note += ", silent %.1f s when its flag fell" % game["silent"]["second"]
    return note


class Tally:
    """Won, drawn and lost games (for the first engine), our faults, and the games left out: by
    reason, and one line each."""

    def __init__(self):
        self.w = self.d = self.l = 0
        self.faults = {"illegal": 0, "forfeit": 0, "crash": 0}
        self.unplayed = {}
        self.left = []
        self.points = []

    def add(self, game, self_play=False, where=None):
        """Counts a game; where names its match among several (a pair's folder)."""
        kind, detail = judge(game, self_play)
        if kind == "unplayed":
            note = left_out_note(game, detail)
            self.left.append("%s, %s" % (where, note) if where else note)
        self.count(kind, detail)

    def count(self, kind, detail):
        """Counts a game by what judge() made of it."""
        if kind == "unplayed":
            self.unplayed[detail] = self.unplayed.get(detail, 0) + 1
            return
        points, fault = detail
        self.points.append(points)
        if points == 1.0:
            self.w += 1
        elif points == 0.5:
            self.d += 1
        else:
            self.l += 1
        if fault:
            self.faults[fault] += 1

    def merge(self, other):
        self.w += other.w
        self.d += other.d
        self.l += other.l
        self.points += other.points
        self.left += other.left
        for k, v in other.faults.items():
            self.faults[k] += v
        for k, v in other.unplayed.items():
            self.unplayed[k] = self.unplayed.get(k, 0) + v

    @property
    def games(self):
        return self.w + self.d + self.l

    def left_out(self):
        return sum(self.unplayed.values())

    def unplayed_text(self):
        return "; ".join("%d %s" % (n, why) for why, n in sorted(self.unplayed.items()))


def elo(wins, draws, losses):
    """Elo difference and its 95% margin from a score; None where the score is 0% or 100%."""
    n = wins + draws + losses
    if n == 0:
        return None, None
    s = (wins + 0.5 * draws) / n
    var = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * (0 - s) ** 2) / n
    se = math.sqrt(var / n)
    mid = to_elo(s)
    lo, hi = to_elo(s - 1.96 * se), to_elo(s + 1.96 * se)
    margin = None
    if mid is not None and lo is not None and hi is not None:
        margin = (hi - lo) / 2
    return mid, margin


def to_elo(p):
    """The Elo difference that gives an expected score p; None at 0 or 1."""
    if p <= 0 or p >= 1:
        return None
    return -400.0 * math.log10(1.0 / p - 1.0)


def expected(diff):
    """The expected score for an Elo difference."""
    return 1.0 / (1.0 + 10.0 ** (-diff / 400.0))


# Chess960: the 960 start arrays by their standard (Scharnagl) number, 518 being the standard one.
KNIGHTS = ((0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4))
# Opponents that play Chess960 under xboard: UCI engines through polyglot, which sets UCI_Chess960
# when xboard asks for fischerandom, and fairymax through scripts/fairymax960 (Debian's fairymax
# lists no fischerandom and knows only standard castling).
CHESS960_OPPONENTS = {"fairymax": [os.path.join(os.path.dirname(os.path.abspath(__file__)), "fairymax960"),
                                   "setarch", "-R", "/usr/games/fairymax"]}


def chess960_array(number):
    """The FEN of Chess960 array number (0 to 959), castling rights in X-FEN (KQkq)."""
    rank = [None] * 8
    n, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    empty = [i for i in range(8) if rank[i] is None]
    rank[empty[queen]] = "Q"
    empty = [i for i in range(8) if rank[i] is None]
    for k in KNIGHTS[n]:
        rank[empty[k]] = "N"
    for piece, i in zip("RKR", [i for i in range(8) if rank[i] is None]):
        rank[i] = piece
    white = "".join(rank)
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1" % (white.lower(), white)


def chess960_numbers(seed, count):
    """count array numbers drawn from a seed: the 960 in an order shuffled by the seed (and again
    after each 960), so that the first numbers of a seed are the same however many are asked."""
    import random
    r = random.Random(seed)
    numbers = []
    while len(numbers) < count:
        order = list(range(960))
        r.shuffle(order)
        numbers += order
    return numbers[:count]


def chess960_flags(numbers, workdir):
    """xboard's flags that start the games of a match from Chess960 arrays, each twice (colours
    swapped by the match's alternation): the arrays in a position file of workdir, and `-variant
    fischerandom` (xboard then sends the engines `variant fischerandom` and each array by
    setboard, in Shredder-FEN)."""
    path = os.path.join(workdir, "arrays.fen")
    with open(path, "w") as f:
        for n in numbers:
            f.write(chess960_array(n) + "\n")
    return ["-variant", "fischerandom", "-lpf", path, "-lpi", "-2"]


def chess960_opponent(opponent):
    """What starts an opponent in a Chess960 match: a UCI engine as it is (polyglot offers xboard
    fischerandom when the engine has UCI_Chess960), fairymax through its relay, None for an xboard
    engine that does not play it."""
    if isinstance(opponent, tuple):
        return opponent
    if opponent == OPPONENTS["fairymax"]:
        return CHESS960_OPPONENTS["fairymax"]
    return None


def new_workdir(prefix, parent=None):
    return tempfile.mkdtemp(prefix=prefix, dir=parent)


def have(program):
    return shutil.which(program) is not None or os.path.exists(program)
