"""UCI engines in xboard matches: Debian's polyglot speaks xboard to xboard and UCI to the engine.

Used by scripts/match, ladder and soak (through xbmatch), for our engine in UCI mode ("uci:PATH")
and for UCI opponents.
"""
import os

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POLYGLOT = "/usr/games/polyglot"

# UCI opponents by the name a user gives: the engine's command line and the options set for it.
UCI_OPPONENTS = {
    "stockfish": ("/usr/games/stockfish", {"Threads": "1", "Hash": "16"}),
    # /usr/games/gnuchessu calls gnuchess by name; the program itself takes --uci.
    "gnuchess-uci": ("/usr/games/gnuchess --uci", {}),
    "ethereal": ("/usr/games/ethereal-chess", {"Threads": "1", "Hash": "16"}),
}


def is_uci(name):
    """Whether an engine name given by the user means a UCI engine: a known one or "uci:COMMAND",
    which may end in options to set: "uci:COMMAND,NAME=VALUE,..." (uci:build/vornix64,Threads=4)."""
    return name in UCI_OPPONENTS or name.startswith("uci:")


def engine_of(name):
    """The command line and the options of a UCI engine name."""
    if name in UCI_OPPONENTS:
        return UCI_OPPONENTS[name]
    command, *settings = name[len("uci:"):].split(",")
    options = {}
    for s in settings:
        key, _, value = s.partition("=")
        options[key.strip()] = value.strip()
    return command, options


def polyglot_command(engine, options, workdir, role, log=False):
    """The xboard command line (a list) that runs a UCI engine (its command line and a dict of the
    options to set) through polyglot, with an ini file written to workdir as ROLE.ini. The engine
    runs in xboard's folder for it (book.bin there). log: polyglot logs both sides of its talk to
    ROLE.log (the ponder hits are counted from it)."""
    ini = os.path.join(workdir, role + ".ini")
    # polyglot sets Threads from xboard's cores, one setting for both engines: an engine given
    # its own number of threads keeps it (the matches run xboard with one core).
    if options.get("Threads", "1") != "1":
        engine = "%s Threads %s %s" % (os.path.join(TOP, "scripts", "uci-fixed-option"), options["Threads"], engine)
    with open(ini, "w") as f:
        f.write("[PolyGlot]\nEngineCommand = %s\nEngineDir = .\n" % engine)
        if log:
            f.write("Log = true\nLogFile = %s\n" % os.path.join(workdir, role + ".log"))
        f.write("[Engine]\n")
        for key, value in options.items():
            f.write("%s = %s\n" % (key, value))
    return [POLYGLOT, ini]
