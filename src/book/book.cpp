#include "book/book.h"

#include <algorithm>

#include "board/comment.h"
#include "board/keys.h"
#include "board/movetext.h"

FILE* bookFile = nullptr;

constexpr long BOOK_RECORD_BYTES = 16;

void openBook() { openBookFile("book.bin"); }

void openBookFile(const char* path) {
    closeBook();
    bookFile = std::fopen(path, "rb");
}

void closeBook() {
    if (bookFile) std::fclose(bookFile);
    bookFile = nullptr;
}

// Reads bytes most significant first into value; false when the file ends first.
static bool readBigEndian(FILE* stream, int bytes, uint64_t& value) {
    value = 0;
    for (int i = 0; i < bytes; i++) {
        int c = std::fgetc(stream);
        if (c == EOF) return false;
        value = (value << 8) | uint64_t(c);
    }
    return true;
}

int readBookEntry(FILE* stream, BookEntry& entry) {
    uint64_t key, move, weight, learn;
    if (!readBigEndian(stream, 8, key)) return 1;
    if (!readBigEndian(stream, 2, move)) return 1;
    if (!readBigEndian(stream, 2, weight)) return 1;
    if (!readBigEndian(stream, 4, learn)) return 1;
    entry.key = key;
    entry.move = uint16_t(move);
    entry.weight = uint16_t(weight);
    entry.learn = uint32_t(learn);
    return 0;
}

// Reads record number index; a record that cannot be read comes back all zero.
static BookEntry readBookRecord(FILE* stream, long index) {
    BookEntry entry = {0, 0, 0, 0};
    if (std::fseek(stream, index * BOOK_RECORD_BYTES, SEEK_SET) != 0 ||
        readBookEntry(stream, entry) != 0)
        entry = {0, 0, 0, 0};
    return entry;
}

// Bisection over the record indices: the records are sorted by key, so the ones of a position
// lie together and the first of them is found in log2(records) reads.
BookEntry findFirstBookEntry(FILE* stream, Key key, long& index) {
    index = 0;
    if (std::fseek(stream, -BOOK_RECORD_BYTES, SEEK_END) != 0) {
        BookEntry none = {key + 1, 0, 0, 0};
        return none;
    }
    long lastByte = std::ftell(stream);
    if (lastByte < 0) {
        BookEntry none = {key + 1, 0, 0, 0};
        return none;
    }
    long last = lastByte / BOOK_RECORD_BYTES;
    BookEntry candidate = readBookRecord(stream, last);

    long lo = -1, hi = last;
    while (hi - lo > 1) {
        long mid = (lo + hi) / 2;
        BookEntry entry = readBookRecord(stream, mid);
        if (key > entry.key) {
            lo = mid;
        } else {
            candidate = entry;
            hi = mid;
        }
    }
    index = hi;
    return candidate;
}

static PieceType promotionPiece(int code) {
    switch (code) {
        case 1: return KNIGHT;
        case 2: return BISHOP;
        case 3: return ROOK;
        case 4: return QUEEN;
        default: return EMPTY;
    }
}

Move bookMoveToMove(uint16_t code, const PieceMap pieceMap, const Position& pos) {
    if (code == 0) return 0;
    Square to = code & 63;
    Square from = (code >> 6) & 63;
    int promotion = (code >> 12) & 7;
    PieceType piece = PieceType(pieceMap[from]);

    // The book writes castling as the king taking its own rook; the engine moves the king two
    // squares.
    int distance = from > to ? from - to : to - from;
    if (piece == KING && (distance == 3 || distance == 4)) {
        if (from == SQ_E1 && to == SQ_H1) to = SQ_G1;
        if (from == SQ_E1 && to == SQ_A1) to = SQ_C1;
        if (from == SQ_E8 && to == SQ_H8) to = SQ_G8;
        if (from == SQ_E8 && to == SQ_A8) to = SQ_C8;
        return packMove(from, to, to, KING, KING, EMPTY, pos.castleRights);
    }

    PieceType placed = piece == PAWN && promotion != 0 ? promotionPiece(promotion) : piece;
    return packMove(from, to, to, piece, placed, PieceType(pieceMap[to]), pos.castleRights);
}

Move probeBook(const Position& pos, const PieceMap pieceMap, Colour side, Move lastMove) {
    if (!bookFile) {
        printComment("no book.bin found");
        return 0;
    }

    Key key = computeKey(pos, side, lastMove);
    long index = 0;
    BookEntry first = findFirstBookEntry(bookFile, key, index);
    if (first.key != key) {
        printComment("No Scuh Book-KEY: %llu", (unsigned long long)key);
        return 0;
    }

    // Gather the records of this position, in file order, up to the limit.
    BookEntry entries[BOOK_MAX_ENTRIES];
    int count = 0;
    entries[count++] = first;
    BookEntry next;
    if (std::fseek(bookFile, (index + 1) * BOOK_RECORD_BYTES, SEEK_SET) == 0) {
        while (count < BOOK_MAX_ENTRIES && readBookEntry(bookFile, next) == 0 && next.key == key)
            entries[count++] = next;
    }

    std::sort(entries, entries + count, compareBookWeight);
    Move move = bookMoveToMove(entries[0].move, pieceMap, pos);
    // Weight 0 everywhere means the book keeps the position but recommends none of its moves;
    // a record without a move names nothing to play.
    if (entries[0].weight == 0 || move == 0) return 0;

    char text[6];
    moveText(move, text);
    printComment("Bookmove:move %s", text);
    return move;
}
