#include "analysis/pgn.h"

#include <cctype>
#include <cstdlib>

#include "analysis/san.h"

namespace {

struct Reader {
    const std::string& text;
    size_t at = 0;
    int line = 1;
    bool lineStart = true;  // at the first character of a line

    explicit Reader(const std::string& t) : text(t) {}
    bool done() const { return at >= text.size(); }
    char peek() const { return done() ? '\0' : text[at]; }
    char get() {
        const char c = text[at++];
        if (c == '\n') {
            ++line;
            lineStart = true;
        } else {
            lineStart = false;
        }
        return c;
    }
    void skipRestOfLine() {
        while (!done() && peek() != '\n') get();
    }
    // Blanks and escape lines.
    void skipSpace() {
        while (!done()) {
            const char c = peek();
            if (c == '%' && lineStart) skipRestOfLine();
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') get();
            else break;
        }
    }
};

bool isResult(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

bool endsToken(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' || c == '(' ||
           c == ')' || c == ';' || c == '[' || c == ']' || c == '$' || c == '"' || c == '\0' ||
           c == '\f' || c == '\v';
}

// A tag pair line: [Name "value"]. False (nothing read) when it is not one.
bool readTag(Reader& r, PgnGame& game) {
    const size_t start = r.at;
    const int line = r.line;
    r.get();  // [
    while (r.peek() == ' ' || r.peek() == '\t') r.get();
    std::string name;
    while (!r.done() && (std::isalnum(static_cast<unsigned char>(r.peek())) || r.peek() == '_'))
        name += r.get();
    while (r.peek() == ' ' || r.peek() == '\t') r.get();
    if (name.empty() || r.peek() != '"') {
        r.at = start;
        r.line = line;
        return false;
    }
    // The value runs to the last quote before the line's last bracket, so that a value with
    // quotes left unescaped (""Socrates Expert"") is still read whole.
    size_t end = r.at;
    while (end < r.text.size() && r.text[end] != '\n') ++end;
    const size_t close = r.text.rfind(']', end);
    const size_t lastQuote = close == std::string::npos || close < r.at ? std::string::npos
                                                                         : r.text.rfind('"', close);
    if (lastQuote == std::string::npos || lastQuote <= r.at) {
        r.at = start;
        r.line = line;
        return false;
    }
    r.get();
    std::string value;
    while (r.at < lastQuote) {
        char c = r.get();
        if (c == '\\' && r.at < lastQuote && (r.peek() == '"' || r.peek() == '\\')) c = r.get();
        value += c;
    }
    while (r.at <= close) r.get();
    game.tags.emplace_back(name, value);
    return true;
}

// Reads movetext into items until the closing parenthesis (depth > 0) or the result (depth 0).
// Returns true when the game's movetext ended (a result, the next game's tags, or the end).
bool readMovetext(Reader& r, PgnGame& game, std::vector<PgnItem>& items, int depth) {
    for (;;) {
        r.skipSpace();
        if (r.done()) {
            if (depth > 0 && game.readError.empty()) {
                game.readError = "a variation is not closed";
                game.readErrorLine = r.line;
            }
            return true;
        }
        const int line = r.line;
        const char c = r.peek();
        if (c == '[' && r.lineStart) {
            if (depth > 0 && game.readError.empty()) {
                game.readError = "a variation is not closed";
                game.readErrorLine = line;
            }
            return true;  // the next game's tags: this game had no result
        }
        PgnItem item;
        item.line = line;
        if (c == '{') {
            r.get();
            std::string body;
            while (!r.done() && r.peek() != '}') body += r.get();
            if (r.done()) {
                if (game.readError.empty()) {
                    game.readError = "a comment is not closed";
                    game.readErrorLine = line;
                }
            } else {
                r.get();
            }
            item.kind = PgnKind::COMMENT;
            item.text = body;
        } else if (c == ';') {
            r.get();
            std::string body;
            while (!r.done() && r.peek() != '\n') body += r.get();
            if (!body.empty() && body.back() == '\r') body.pop_back();
            item.kind = PgnKind::COMMENT;
            item.restOfLine = true;
            item.text = body;
        } else if (c == '(') {
            r.get();
            item.kind = PgnKind::VARIATION;
            const bool ended = readMovetext(r, game, item.variation, depth + 1);
            items.push_back(std::move(item));
            if (ended) return true;
            continue;
        } else if (c == ')') {
            r.get();
            if (depth > 0) return false;
            item.kind = PgnKind::UNKNOWN;
            item.text = ")";
        } else if (c == '$') {
            r.get();
            std::string digits;
            while (std::isdigit(static_cast<unsigned char>(r.peek()))) digits += r.get();
            if (digits.empty() || digits.size() > 3) {
                item.kind = PgnKind::UNKNOWN;
                item.text = "$" + digits;
            } else {
                item.kind = PgnKind::NAG;
                item.nag = std::atoi(digits.c_str());
            }
        } else {
            std::string token;
            token += r.get();
            while (!endsToken(r.peek())) token += r.get();
            if (depth == 0 && isResult(token)) {
                game.result = token;
                return true;
            }
            // A move number, perhaps with the move written against it: 12. 12... 12.e4
            size_t digits = 0;
            while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits])))
                ++digits;
            size_t dots = digits;
            while (dots < token.size() && token[dots] == '.') ++dots;
            if (digits > 0 && dots > digits) {
                if (dots == token.size()) continue;
                token.erase(0, dots);
            } else if (digits == 0 && dots == 0 && token[0] == '.') {
                while (dots < token.size() && token[dots] == '.') ++dots;
                if (dots == token.size()) continue;
            }
            // An annotation standing apart belongs to the move before it.
            if (token.find_first_not_of("!?") == std::string::npos) {
                int nag = 0;
                static const char* const Suffixes[] = {"", "!", "?", "!!", "??", "!?", "?!"};
                for (int k = 1; k <= 6; ++k)
                    if (token == Suffixes[k]) nag = k;
                if (nag && !items.empty() && items.back().kind == PgnKind::MOVE &&
                    items.back().nag == 0) {
                    items.back().nag = nag;
                    continue;
                }
                if (nag) {
                    item.kind = PgnKind::NAG;
                    item.nag = nag;
                    items.push_back(std::move(item));
                    continue;
                }
            }
            const size_t suffix = token.find_last_not_of("!?");
            bool readable = suffix != std::string::npos &&
                            (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '0');
            static const char* const Suffixes[] = {"!", "?", "!!", "??", "!?", "?!"};
            int nag = 0;
            if (readable && suffix + 1 < token.size()) {
                const std::string s = token.substr(suffix + 1);
                for (int k = 0; k < 6; ++k)
                    if (s == Suffixes[k]) nag = k + 1;
                readable = nag != 0;
            }
            if (readable) {
                item.kind = PgnKind::MOVE;
                item.text = token.substr(0, suffix + 1);
                item.nag = nag;
            } else {
                item.kind = PgnKind::UNKNOWN;
                item.text = token;
            }
        }
        items.push_back(std::move(item));
    }
}

}  // namespace

std::vector<PgnGame> readPgn(const std::string& text) {
    std::vector<PgnGame> games;
    Reader r(text);
    for (;;) {
        r.skipSpace();
        if (r.done()) break;
        PgnGame game;
        game.line = r.line;
        game.index = int(games.size()) + 1;
        while (r.peek() == '[') {
            if (!readTag(r, game)) {
                // A line that starts like a tag but is none: kept as a comment of the game.
                PgnItem item;
                item.kind = PgnKind::UNKNOWN;
                item.line = r.line;
                while (!r.done() && r.peek() != '\n') item.text += r.get();
                game.moves.push_back(item);
                if (game.readError.empty()) {
                    game.readError = "a tag cannot be read";
                    game.readErrorLine = item.line;
                }
            }
            r.skipSpace();
        }
        readMovetext(r, game, game.moves, 0);
        games.push_back(std::move(game));
    }
    return games;
}

std::string tagValue(const PgnGame& game, const std::string& name) {
    for (const auto& tag : game.tags)
        if (tag.first == name) return tag.second;
    return "";
}

void setTag(PgnGame& game, const std::string& name, const std::string& value) {
    for (auto& tag : game.tags)
        if (tag.first == name) {
            tag.second = value;
            return;
        }
    game.tags.emplace_back(name, value);
}

PgnVariant gameVariant(const PgnGame& game) {
    std::string v = tagValue(game, "Variant");
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (v.empty() || v == "standard" || v == "from position" || v == "normal" || v == "chess") return PgnVariant::STANDARD;
    if (v == "chess960" || v == "fischerandom" || v == "chess 960") return PgnVariant::CHESS960;
    return PgnVariant::OTHER;
}

std::string gameTitle(const PgnGame& game) {
    std::string white = tagValue(game, "White"), black = tagValue(game, "Black");
    if (white.empty()) white = "?";
    if (black.empty()) black = "?";
    std::string title = "game " + std::to_string(game.index) + " (" + white + " - " + black;
    const std::string round = tagValue(game, "Round");
    if (!round.empty() && round != "?" && round != "-") title += ", round " + round;
    return title + ")";
}

static std::string moveLabel(const GameBoard& board, const std::string& text) {
    return std::to_string(board.moveNumber) + (board.side == WHITE ? ". " : "... ") + text;
}

// Plays a variation from the board before the move it stands beside; stops at its first fault.
static void playVariation(GameBoard board, std::vector<PgnItem>& items) {
    GameBoard before = board;
    bool playing = true;
    for (PgnItem& item : items) {
        if (item.kind == PgnKind::VARIATION) {
            playVariation(before, item.variation);
            continue;
        }
        if (item.kind == PgnKind::UNKNOWN) playing = false;
        if (item.kind != PgnKind::MOVE || !playing) continue;
        Move m = 0;
        if (readSan(board, item.text, m) != SanStatus::OK) {
            playing = false;
            continue;
        }
        item.move = m;
        item.moveNumber = board.moveNumber;
        item.side = board.side;
        item.san = sanText(board, m);
        before = board;
        playMove(board, m);
    }
}

bool playGameMoves(PgnGame& game, GameBoard& start, PlayFault& fault) {
    fault = PlayFault();
    const std::string fen = tagValue(game, "FEN");
    const PgnVariant variant = gameVariant(game);
    if (variant == PgnVariant::OTHER) {
        fault.item = 0;
        fault.line = game.line;
        fault.message = "the variant '" + tagValue(game, "Variant") + "' is not annotated";
        return false;
    }
    if (!fen.empty()) {
        if (!setupBoard(start, fen.c_str(), variant == PgnVariant::CHESS960)) {
            fault.item = 0;
            fault.line = game.line;
            fault.message = "the FEN '" + fen + "' is not a position";
            return false;
        }
    } else {
        setupBoard(start, START_FEN, variant == PgnVariant::CHESS960);
    }
    GameBoard board = start, before = start;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        PgnItem& item = game.moves[i];
        if (item.kind == PgnKind::VARIATION) {
            playVariation(before, item.variation);
            continue;
        }
        if (item.kind == PgnKind::UNKNOWN) {
            fault.item = int(i);
            fault.line = item.line;
            fault.message = "'" + item.text + "' is not a move";
            return false;
        }
        if (item.kind != PgnKind::MOVE) continue;
        Move m = 0;
        const SanStatus status = readSan(board, item.text, m);
        if (status != SanStatus::OK) {
            fault.item = int(i);
            fault.line = item.line;
            fault.message = moveLabel(board, item.text) +
                            (status == SanStatus::AMBIGUOUS ? " is ambiguous here"
                             : status == SanStatus::UNREADABLE ? " is not a move"
                                                               : " is not legal here");
            return false;
        }
        item.move = m;
        item.moveNumber = board.moveNumber;
        item.side = board.side;
        item.san = sanText(board, m);
        before = board;
        playMove(board, m);
    }
    if (!game.readError.empty()) {
        fault.item = int(game.moves.size());
        fault.line = game.readErrorLine;
        fault.message = game.readError;
        return false;
    }
    return true;
}

namespace {

// Words into lines of at most 79 characters. "(" is glued to the word after it, ")" to the word
// before it.
struct LineWriter {
    std::string out;
    size_t lineLength = 0;
    bool openPending = false;
    void word(std::string w) {
        if (openPending) {
            w = "(" + w;
            openPending = false;
        }
        if (lineLength > 0 && lineLength + 1 + w.size() > 79) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out += w;
        lineLength += w.size();
    }
    void open() { openPending = true; }
    void close() {
        if (openPending) {
            openPending = false;
            word("()");
        } else if (lineLength > 0 && lineLength + 1 <= 79) {
            out += ')';
            ++lineLength;
        } else {
            word(")");
        }
    }
    void newline() {
        if (lineLength > 0) out += '\n';
        lineLength = 0;
    }
};

void writeItems(LineWriter& w, const std::vector<PgnItem>& items) {
    bool numberNext = true;  // the next black move needs its number
    int number = 0;          // of the next move, 0 while unknown
    Colour side = WHITE;
    for (const PgnItem& item : items) {
        switch (item.kind) {
        case PgnKind::MOVE:
            // Moves past the last one played have no number of their own: count on from it.
            if (item.moveNumber > 0) {
                number = item.moveNumber;
                side = item.side;
            }
            if (number > 0) {
                if (side == WHITE) w.word(std::to_string(number) + ".");
                else if (numberNext) w.word(std::to_string(number) + "...");
            }
            w.word(item.san.empty() ? item.text : item.san);
            if (item.nag) w.word("$" + std::to_string(item.nag));
            numberNext = false;
            if (number > 0) {
                if (side == BLACK) ++number;
                side = !side;
            }
            break;
        case PgnKind::NAG:
            w.word("$" + std::to_string(item.nag));
            break;
        case PgnKind::COMMENT:
            if (item.restOfLine || item.text.find('}') != std::string::npos) {
                std::string t = item.text;
                for (char& c : t)
                    if (c == '\n' || c == '\r') c = ' ';
                w.word(";" + t);
                w.newline();
            } else {
                w.word("{");
                const std::string& t = item.text;
                size_t p = 0;
                while (p < t.size()) {
                    while (p < t.size() && std::isspace(static_cast<unsigned char>(t[p]))) ++p;
                    size_t q = p;
                    while (q < t.size() && !std::isspace(static_cast<unsigned char>(t[q]))) ++q;
                    if (q > p) w.word(t.substr(p, q - p));
                    p = q;
                }
                w.word("}");
            }
            numberNext = true;
            break;
        case PgnKind::VARIATION:
            w.open();
            writeItems(w, item.variation);
            w.close();
            numberNext = true;
            break;
        case PgnKind::UNKNOWN:
            w.word(item.text);
            numberNext = true;
            break;
        }
    }
}

}  // namespace

std::string writePgn(const PgnGame& game) {
    std::string out;
    for (const auto& tag : game.tags) {
        std::string value;
        for (char c : tag.second) {
            if (c == '"' || c == '\\') value += '\\';
            value += c;
        }
        out += "[" + tag.first + " \"" + value + "\"]\n";
    }
    out += "\n";
    LineWriter w;
    writeItems(w, game.moves);
    w.word(game.result);
    w.newline();
    out += w.out;
    out += "\n";
    return out;
}
