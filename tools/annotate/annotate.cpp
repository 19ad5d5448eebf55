#include "annotate/annotate.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <regex>

#include "analysis/san.h"
#include "annotate/chart.h"
#include "eval/winchance.h"

// A mate counts as this many centipawns in the average loss.
static constexpr int CPL_CAP = 1000;

double scoreChances(const EngineScore& score) {
    if (score.mate) return score.value > 0 ? 1.0 : -1.0;  // mate 0: the side to move is mated
    return winningChances(score.value);
}

Mark markOfMove(double before, double after) {
    if ((before >= BEYOND_DOUBT && after >= BEYOND_DOUBT) ||
        (before <= -BEYOND_DOUBT && after <= -BEYOND_DOUBT))
        return MARK_NONE;
    const double drop = before - after;
    if (drop >= BLUNDER_DROP) return MARK_BLUNDER;
    if (drop >= MISTAKE_DROP) return MARK_MISTAKE;
    if (drop >= INACCURACY_DROP) return MARK_INACCURACY;
    return MARK_NONE;
}

static int cappedCentipawns(const EngineScore& s) {
    if (s.mate) return s.value > 0 ? CPL_CAP : -CPL_CAP;
    return s.value > CPL_CAP ? CPL_CAP : s.value < -CPL_CAP ? -CPL_CAP : s.value;
}

// The other side's view. A side mated on the board (mate 0) is, for the side that mated it, a
// mate already given: mate 1 stands in for it, where only the sign counts.
static EngineScore negated(const EngineScore& s) {
    EngineScore n = s;
    n.value = s.mate && s.value == 0 ? 1 : -s.value;
    return n;
}

std::string evalText(const EngineScore& s) {
    char buf[32];
    if (s.mate) std::snprintf(buf, sizeof buf, "#%d", s.value);
    else std::snprintf(buf, sizeof buf, "%.2f", s.value / 100.0);
    return buf;
}

// The words an annotation begins with; Annotator tags that the annotator wrote begin so.
static const char* const ANNOTATOR_PREFIX = "Vornix annotate, ";
static const char* const STOP_PREFIX = "Vornix: the annotation stops here: ";
static const char* const MARK_WORDS[] = {"", "Inaccuracy.", "Mistake.", "Blunder."};
static const int MARK_NAGS[] = {0, 6, 2, 4};
static const char* const SUMMARY_TAGS[] = {"Accuracy", "CPL", "Inaccuracies", "Mistakes", "Blunders"};

// The comment's words, one space apart: a comment written back may have been wrapped.
static std::string wordsOf(const std::string& text) {
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        size_t q = p;
        while (q < text.size() && !std::isspace(static_cast<unsigned char>(text[q]))) ++q;
        if (q > p) out += (out.empty() ? "" : " ") + text.substr(p, q - p);
        p = q;
    }
    return out;
}

// Which of the annotator's comments the text is: -1 none, 0 an evaluation alone or a summary or a
// stop, else the mark (an evaluation perhaps before it).
static int ownComment(const std::string& text) {
    static const std::regex Eval(
        R"((\[%eval [^ \]]+\])?( ?(Inaccuracy|Mistake|Blunder)\.( [^ ]+ was best\.)?)?)");
    const std::string w = wordsOf(text);
    if (w.rfind("White: accuracy ", 0) == 0 || w.rfind("Black: accuracy ", 0) == 0 ||
        w.rfind(STOP_PREFIX, 0) == 0)
        return 0;
    std::smatch m;
    if (w.empty() || !std::regex_match(w, m, Eval)) return -1;
    if (!m[3].matched) return m[1].matched ? 0 : -1;
    for (int mark = MARK_INACCURACY; mark <= MARK_BLUNDER; ++mark)
        if (m[3].str() + "." == MARK_WORDS[mark]) return mark;
    return -1;
}

bool removeOwnAnnotation(PgnGame& game) {
    const std::string annotator = tagValue(game, "Annotator");
    if (annotator.find(ANNOTATOR_PREFIX) == std::string::npos) return false;
    // The tags: the summary's, and this tool's part of the Annotator tag.
    std::string kept;
    for (size_t p = 0; p <= annotator.size();) {
        size_t q = annotator.find("; ", p);
        if (q == std::string::npos) q = annotator.size();
        const std::string part = annotator.substr(p, q - p);
        if (part.compare(0, std::string(ANNOTATOR_PREFIX).size(), ANNOTATOR_PREFIX) != 0)
            kept += (kept.empty() ? "" : "; ") + part;
        p = q + 2;
    }
    std::vector<std::pair<std::string, std::string>> tags;
    for (const auto& tag : game.tags) {
        bool summary = false;
        for (const char* side : {"White", "Black"})
            for (const char* name : SUMMARY_TAGS) summary = summary || tag.first == std::string(side) + name;
        if (summary || (tag.first == "Annotator" && kept.empty())) continue;
        tags.push_back(tag);
        if (tag.first == "Annotator") tags.back().second = kept;
    }
    game.tags = tags;
    // The movetext: the evaluations, the marks with their NAG and line, the summary and the stop.
    std::vector<PgnItem> items;
    int lastMove = -1;     // index in items of the last move kept
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const PgnItem& item = game.moves[i];
        if (item.kind == PgnKind::MOVE) {
            lastMove = int(items.size());
        }
        if (item.kind == PgnKind::COMMENT && !item.restOfLine) {
            const int mark = ownComment(item.text);
            if (mark >= 0) {
                if (mark > 0) {
                    if (i + 1 < game.moves.size() && game.moves[i + 1].kind == PgnKind::VARIATION) ++i;
                    // The mark's NAG stood among the move's NAGs.
                    for (size_t k = size_t(lastMove + 1); lastMove >= 0 && k < items.size(); ++k)
                        if (items[k].kind == PgnKind::NAG && items[k].nag == MARK_NAGS[mark]) {
                            items.erase(items.begin() + long(k));
                            break;
                        }
                }
                continue;
            }
        }
        items.push_back(item);
    }
    game.moves = items;
    return true;
}

// The main line's moves: indices into game.moves of the items that were played.
static std::vector<int> mainLineMoves(const PgnGame& game) {
    std::vector<int> moves;
    for (size_t i = 0; i < game.moves.size(); ++i)
        if (game.moves[i].kind == PgnKind::MOVE && game.moves[i].move != 0) moves.push_back(int(i));
        else if (game.moves[i].kind == PgnKind::MOVE || game.moves[i].kind == PgnKind::UNKNOWN) break;
    return moves;
}

// The first ply analysed: the first move numbered fromMove or later.
static int firstAnalysedPly(const PgnGame& game, const std::vector<int>& moves, int fromMove) {
    for (size_t k = 0; k < moves.size(); ++k)
        if (game.moves[moves[k]].moveNumber >= fromMove) return int(k);
    return int(moves.size());
}

int positionsToSearch(const PgnGame& game, int fromMove) {
    PgnGame copy = game;
    GameBoard start;
    PlayFault fault;
    playGameMoves(copy, start, fault);
    const std::vector<int> moves = mainLineMoves(copy);
    const int first = firstAnalysedPly(copy, moves, fromMove);
    return first < int(moves.size()) ? int(moves.size()) - first + 1 : 0;
}

namespace {

struct Searched {
    EngineScore score;  // from the side to move's view
    std::string bestMove;
    std::vector<std::string> pv;
    bool terminal = false;  // mate or stalemate on the board: no search
};

// Some engines (ours among them) show a mate they have not measured as a centipawn score beyond
// any evaluation (our engine: 29000). When the line they give ends in mate, that is its distance;
// otherwise the score stays as it was shown, which the winning chances read as won or lost alike.
constexpr int MATE_LIKE_CENTIPAWNS = 20000;

EngineScore provedScore(const GameBoard& board, const EngineAnswer& answer) {
    EngineScore s = answer.score;
    if (s.mate || (s.value < MATE_LIKE_CENTIPAWNS && s.value > -MATE_LIKE_CENTIPAWNS)) return s;
    GameBoard b = board;
    int plies = 0;
    for (const std::string& text : answer.pv) {
        const Move m = uciToMove(b, text);
        if (m == 0) break;
        playMove(b, m);
        ++plies;
    }
    MoveList list;
    if (plies == 0 || !sideInCheck(b) || legalMoves(b, list) != 0) return s;
    // An odd number of plies: the side to move gave the mate.
    const bool moverMates = plies % 2 == 1;
    if (moverMates != (s.value > 0)) return s;
    s.mate = true;
    s.value = moverMates ? (plies + 1) / 2 : -(plies / 2);
    return s;
}

struct PlayerTally {
    int moves = 0;
    long lossSum = 0;
    double accuracySum = 0;
    int marks[4] = {0, 0, 0, 0};
};

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Searches with the slot's engine, starting it when it is not running; an engine that fails is
// started again once for the same position (*restarted is then set, with why).
bool searchWithRestart(EngineSlot& slot, const EngineConfig& config, bool chess960, const std::string& fen,
                       const std::vector<std::string>& moves, EngineAnswer& answer,
                       std::string& why, bool& restarted) {
    restarted = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        restarted = attempt > 0;
        if (!slot.running) {
            slot.running = startEngine(slot.engine, config) && setEngineChess960(slot.engine, chess960) &&
                           startEngineGame(slot.engine);
            if (!slot.running) {
                why = slot.engine.lastError;
                stopEngine(slot.engine);
                continue;
            }
        }
        if (searchPosition(slot.engine, fen, moves, config.budget, answer)) return true;
        why = slot.engine.lastError;
        stopEngine(slot.engine);
        slot.running = false;
    }
    return false;
}

}  // namespace

AnnotatedGame annotateGame(PgnGame game, const AnnotateSettings& settings, EngineSlot& slot,
                           const std::function<void()>& onPosition) {
    AnnotatedGame out;
    removeOwnAnnotation(game);
    GameBoard start;
    PlayFault fault;
    const bool playable = playGameMoves(game, start, fault);
    if (!playable) {
        out.whole = false;
        out.messages.push_back(std::to_string(fault.line) + ": " + gameTitle(game) + ": " +
                               fault.message);
    }
    const std::vector<int> moves = mainLineMoves(game);
    const int first = firstAnalysedPly(game, moves, settings.fromMove);

    // The boards along the main line: boards[k] is the position before move k.
    std::vector<GameBoard> boards(1, start);
    std::vector<std::string> uci;
    for (int index : moves) {
        GameBoard next = boards.back();
        uci.push_back(moveToUci(next, game.moves[index].move));
        playMove(next, game.moves[index].move);
        boards.push_back(next);
    }

    // Each game gets an engine of its own, started afresh: an engine may keep more than its hash
    // table from one game to the next (ours does, through ucinewgame), and a game's annotation at a
    // node budget must not depend on the games before it.
    if (slot.running) {
        stopEngine(slot.engine);
        slot.running = false;
    }

    std::vector<Searched> searched(boards.size());
    int searchedUpTo = -1;  // the last ply searched
    std::string stopped;
    int stoppedItem = -1;
    if (first < int(moves.size())) {
        for (int k = first; k <= int(moves.size()); ++k) {
            GameBoard& b = boards[k];
            MoveList list;
            if (legalMoves(b, list) == 0) {
                searched[k].terminal = true;
                searched[k].score.mate = sideInCheck(b);
                searched[k].score.value = 0;
            } else {
                EngineAnswer answer;
                std::string why;
                bool restarted = false;
                const std::vector<std::string> line(uci.begin(), uci.begin() + k);
                const bool ok =
                    searchWithRestart(slot, settings.engine, start.chess960, boardFen(start), line, answer, why, restarted);
                const std::string where =
                    k < int(moves.size())
                        ? "before " + std::to_string(b.moveNumber) + (b.side == WHITE ? ". " : "... ") +
                              game.moves[moves[k]].san
                        : "after the last move";
                const int itemLine = k < int(moves.size()) ? game.moves[moves[k]].line : game.line;
                if (ok && restarted)
                    out.messages.push_back(std::to_string(itemLine) + ": " + gameTitle(game) + ": " +
                                           why + " " + where + " (" + boardFen(b) + "); restarted");
                if (!ok || !answer.hasScore) {
                    if (ok) why = "the engine gave no score";
                    stopped = why + " " + where + " (" + boardFen(b) + ")";
                    stoppedItem = k < int(moves.size()) ? moves[k] : -1;
                    break;
                }
                searched[k].score = provedScore(b, answer);
                searched[k].bestMove = answer.bestMove;
                searched[k].pv = answer.pv;
            }
            searchedUpTo = k;
            if (onPosition) onPosition();
        }
    }
    if (!stopped.empty()) {
        out.whole = false;
        const int line = stoppedItem >= 0 ? game.moves[stoppedItem].line : game.line;
        out.messages.push_back(std::to_string(line) + ": " + gameTitle(game) + ": " + stopped);
    }

    // The marks, move by move.
    std::vector<Mark> marks(moves.size(), MARK_NONE);
    std::vector<std::vector<PgnItem>> added(game.moves.size());
    std::vector<int> nagFor(game.moves.size(), 0);
    PlayerTally tally[2];
    std::vector<ChartPoint> chart;
    auto whiteView = [&](int k) {
        const EngineScore& s = searched[k].score;
        return boards[k].side == WHITE ? s : negated(s);
    };
    auto chartPawns = [&](const EngineScore& w) {
        if (w.mate) return w.value > 0 ? 10.0 : -10.0;
        const double p = w.value / 100.0;
        return p > 10 ? 10.0 : p < -10 ? -10.0 : p;
    };
    if (searchedUpTo >= first && first < int(moves.size())) {
        ChartPoint p0;
        EngineScore w0 = whiteView(first);
        p0.pawns = chartPawns(w0);
        if (w0.mate && w0.value == 0) p0.pawns = boards[first].side == WHITE ? -10 : 10;
        p0.mark = MARK_NONE;
        p0.label = "start";
        chart.push_back(p0);
    }
    for (int k = first; k < int(moves.size()) && k + 1 <= searchedUpTo; ++k) {
        const PgnItem& item = game.moves[moves[k]];
        const Colour mover = boards[k].side;
        const EngineScore before = searched[k].score;
        const EngineScore after = negated(searched[k + 1].score);  // the mover's view
        const double cBefore = scoreChances(before), cAfter = scoreChances(after);
        Mark mark = markOfMove(cBefore, cAfter);
        if (moveToUci(boards[k], item.move) == searched[k].bestMove) mark = MARK_NONE;
        marks[k] = mark;
        PlayerTally& t = tally[mover];
        ++t.moves;
        const double drop = cBefore - cAfter > 0 ? cBefore - cAfter : 0;
        const int loss = cappedCentipawns(before) - cappedCentipawns(after);
        t.lossSum += loss > 0 ? loss : 0;
        t.accuracySum += 100.0 * std::exp(-3.0 * drop);
        ++t.marks[mark];

        // The evaluation after the move, white's view; none in a finished position.
        const EngineScore w = whiteView(k + 1);
        std::string comment;
        if (!searched[k + 1].terminal) comment = "[%eval " + evalText(w) + "]";
        if (mark != MARK_NONE) {
            nagFor[moves[k]] = MARK_NAGS[mark];
            GameBoard b = boards[k];
            const Move best = uciToMove(b, searched[k].bestMove);
            comment += std::string(comment.empty() ? "" : " ") + MARK_WORDS[mark];
            if (best != 0) comment += " " + sanText(b, best) + " was best.";
            if (!searched[k].pv.empty()) {
                const std::vector<PgnItem> lineItems = [&] {
                    std::vector<PgnItem> items;
                    GameBoard lb = boards[k];
                    for (size_t j = 0; j < searched[k].pv.size() && int(j) < BEST_LINE_MOVES; ++j) {
                        const Move m = uciToMove(lb, searched[k].pv[j]);
                        if (m == 0) break;
                        PgnItem mi;
                        mi.kind = PgnKind::MOVE;
                        mi.move = m;
                        mi.moveNumber = lb.moveNumber;
                        mi.side = lb.side;
                        mi.san = sanText(lb, m);
                        mi.text = mi.san;
                        items.push_back(mi);
                        playMove(lb, m);
                    }
                    return items;
                }();
                if (!lineItems.empty()) {
                    PgnItem c;
                    c.kind = PgnKind::COMMENT;
                    c.text = comment;
                    added[moves[k]].push_back(c);
                    comment.clear();
                    PgnItem v;
                    v.kind = PgnKind::VARIATION;
                    v.variation = lineItems;
                    added[moves[k]].push_back(v);
                }
            }
        }
        if (!comment.empty()) {
            PgnItem c;
            c.kind = PgnKind::COMMENT;
            c.text = comment;
            added[moves[k]].insert(added[moves[k]].begin(), c);
        }
        ChartPoint p;
        p.pawns = chartPawns(w);
        if (searched[k + 1].terminal) p.pawns = searched[k + 1].score.mate ? (mover == WHITE ? 10 : -10) : 0;
        p.mark = mark;
        p.label = std::to_string(item.moveNumber) + (mover == WHITE ? ". " : "... ") + item.san;
        chart.push_back(p);
    }

    // The summary, in tags and in a comment after the last move analysed.
    std::string summary;
    static const char* const Sides[] = {"White", "Black"};
    for (Colour c : {WHITE, BLACK}) {
        const PlayerTally& t = tally[c];
        if (t.moves == 0) continue;
        char accuracy[16];
        std::snprintf(accuracy, sizeof accuracy, "%.1f", t.accuracySum / t.moves);
        const long cpl = (t.lossSum + t.moves / 2) / t.moves;
        setTag(game, std::string(Sides[c]) + "Accuracy", accuracy);
        setTag(game, std::string(Sides[c]) + "CPL", std::to_string(cpl));
        setTag(game, std::string(Sides[c]) + "Inaccuracies", std::to_string(t.marks[MARK_INACCURACY]));
        setTag(game, std::string(Sides[c]) + "Mistakes", std::to_string(t.marks[MARK_MISTAKE]));
        setTag(game, std::string(Sides[c]) + "Blunders", std::to_string(t.marks[MARK_BLUNDER]));
        if (!summary.empty()) summary += " ";
        summary += std::string(Sides[c]) + ": accuracy " + accuracy + ", average centipawn loss " +
                   std::to_string(cpl) + ", " +
                   plural(t.marks[MARK_INACCURACY], "inaccuracy", "inaccuracies") + ", " +
                   plural(t.marks[MARK_MISTAKE], "mistake", "mistakes") + ", " +
                   plural(t.marks[MARK_BLUNDER], "blunder", "blunders") + ".";
    }

    // The annotator, after any that was there.
    std::string budget;
    const SearchBudget& sb = settings.engine.budget;
    if (sb.nodes > 0) budget = std::to_string(sb.nodes) + " nodes";
    else if (sb.depth > 0) budget = "depth " + std::to_string(sb.depth);
    else budget = std::to_string(sb.movetimeMs) + " ms";
    const std::string engineName = slot.engine.name.empty() ? "engine" : slot.engine.name;
    std::string annotator = ANNOTATOR_PREFIX + engineName + ", " + budget + " a position";
    const std::string was = tagValue(game, "Annotator");
    setTag(game, "Annotator", was.empty() ? annotator : was + "; " + annotator);

    // The new movetext: each analysed move's NAG after its own, the comment and the line after
    // everything that stood beside the move; the stop named where it happened.
    std::vector<PgnItem> items;
    int lastAnalysed = -1;
    for (int k = first; k < int(moves.size()) && k + 1 <= searchedUpTo; ++k) lastAnalysed = moves[k];
    const int stopAt = !playable ? fault.item : stoppedItem;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        if (int(i) == stopAt) {
            PgnItem c;
            c.kind = PgnKind::COMMENT;
            c.text = STOP_PREFIX +
                     (!playable ? fault.message : stopped.substr(0, stopped.find(" (")));
            items.push_back(c);
        }
        PgnItem item = game.moves[i];
        const bool isMove = item.kind == PgnKind::MOVE;
        items.push_back(item);
        if (!isMove) continue;
        // The items that stand beside this move: its NAGs first, then comments and variations.
        size_t j = i + 1;
        while (j < game.moves.size() && game.moves[j].kind == PgnKind::NAG) items.push_back(game.moves[j++]);
        const int nag = nagFor[i];
        bool haveNag = nag == 0 || game.moves[i].nag == nag;
        for (size_t q = i + 1; q < j; ++q) haveNag = haveNag || game.moves[q].nag == nag;
        if (!haveNag) {
            PgnItem n;
            n.kind = PgnKind::NAG;
            n.nag = nag;
            items.push_back(n);
        }
        while (j < game.moves.size() && (game.moves[j].kind == PgnKind::COMMENT ||
                                          game.moves[j].kind == PgnKind::VARIATION) &&
               int(j) != stopAt)
            items.push_back(game.moves[j++]);
        for (PgnItem& a : added[i]) items.push_back(a);
        if (int(i) == lastAnalysed && !summary.empty()) {
            PgnItem c;
            c.kind = PgnKind::COMMENT;
            c.text = summary;
            items.push_back(c);
        }
        i = j - 1;
    }
    if (stopAt >= int(game.moves.size())) {
        PgnItem c;
        c.kind = PgnKind::COMMENT;
        c.text = STOP_PREFIX + fault.message;
        items.push_back(c);
    }
    game.moves = items;
    out.pgn = writePgn(game);

    if (!chart.empty())
        out.chart = chartSvg(tagValue(game, "White"), tagValue(game, "Black"), game.result, chart);
    return out;
}
