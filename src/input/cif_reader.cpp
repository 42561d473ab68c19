#include "input/cif_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/error.hpp"

namespace varnelix {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
// Bytes after the data: one for the line break put after a last line that
// has none, the rest so that reads of up to 64 bytes from a line's end stay
// inside the buffer.
constexpr std::size_t kSlack = 72;

// How a byte can begin a token.
enum CharClass : unsigned char {
    kInvalid = 0,     // control characters, DEL and bytes above 127
    kWhite,           // space, tab, CR, LF
    kComment,         // #
    kPlain,           // the other printable characters: a bare value
    kKeywordInitial,  // d g l s, either case: a bare value or a reserved word
    kUnderscore,      // a tag
    kQuote,           // ' or "
    kSemicolon,       // a text field at the start of a line, else a bare value
    kDollar,          // a save-frame reference, which mmCIF does not use
};

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> t{};
    for (int c = '!'; c <= '~'; ++c) t[c] = kPlain;
    t[' '] = t['\t'] = t['\r'] = t['\n'] = kWhite;
    t['#'] = kComment;
    for (char c : {'d', 'D', 'g', 'G', 'l', 'L', 's', 'S'}) t[static_cast<unsigned char>(c)] = kKeywordInitial;
    t['_'] = kUnderscore;
    t['\''] = t['"'] = kQuote;
    t[';'] = kSemicolon;
    t['$'] = kDollar;
    return t;
}
constexpr std::array<unsigned char, 256> kClass = makeClasses();

// Characters of a bare value, a tag or a name: printable ASCII but blank.
constexpr std::array<bool, 256> makeNonblank() {
    std::array<bool, 256> t{};
    for (int c = '!'; c <= '~'; ++c) t[c] = true;
    return t;
}
constexpr std::array<bool, 256> kNonblank = makeNonblank();

inline unsigned char byte(char c) { return static_cast<unsigned char>(c); }
constexpr std::array<bool, 256> makeWhite() {
    std::array<bool, 256> t{};
    t[' '] = t['\n'] = t['\t'] = t['\r'] = true;
    return t;
}
constexpr std::array<bool, 256> kIsWhite = makeWhite();

inline bool isWhite(char c) { return kIsWhite[static_cast<unsigned char>(c)]; }
// What may follow a closing quote or a reserved word: white space or a comment.
inline bool endsWord(char c) { return isWhite(c) || c == '#'; }

// The end of a run of name characters (printable ASCII but blank) from p:
// its first byte below '!' or above '~'. Reads eight bytes at a time; a line
// always ends in a line break and the buffer has slack after its data, so
// the reads stay inside it.
inline const char* bareEnd(const char* p) {
    static_assert(std::endian::native == std::endian::little, "the lowest byte is the first");
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    for (;; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // Bytes below 0x21, bytes with the high bit, and 0x7f. Borrows only
        // run upward from a byte that is found, so the lowest one is exact.
        const std::uint64_t del = w ^ (kOnes * 0x7f);
        const std::uint64_t stop = ((w - kOnes * 0x21) & ~w & kHighs) | (w & kHighs) | ((del - kOnes) & ~del & kHighs);
        if (stop) return p + (__builtin_ctzll(stop) >> 3);
    }
}

// The first byte from p that is not a space, eight at a time (a line ends in
// a line break, so this stops within it).
inline char* skipSpaces(char* p) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020u;
    for (;; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (const std::uint64_t other = w ^ kSpaces) return p + (__builtin_ctzll(other) >> 3);
    }
}

#if defined(__SSE2__)
// Bit i of each mask tells what byte p[i] of 64 is: white space, or a name
// character (printable ASCII but blank). Bytes that are neither are
// control characters or outside ASCII.
struct ByteMasks {
    std::uint64_t white;
    std::uint64_t name;
};

inline ByteMasks classify64(const char* p) {
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const __m128i belowName = _mm_set1_epi8(' '), aboveName = _mm_set1_epi8(0x7f);
    ByteMasks m{0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, space), _mm_cmpeq_epi8(c, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(c, lf)));
        // Signed compares: bytes above 127 are negative and fall out.
        const __m128i name = _mm_and_si128(_mm_cmpgt_epi8(c, belowName), _mm_cmplt_epi8(c, aboveName));
        m.white |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(white))) << (16 * i);
        m.name |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(name))) << (16 * i);
    }
    return m;
}
#endif

// Whether p begins with the reserved word `word` (lower case, '_' exact), in
// any letter case. Stops at the first difference, so a line break ends it.
bool startsWithWord(const char* p, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = p[i];
        if (word[i] == '_' ? c != '_' : (c | 0x20) != word[i]) return false;
    }
    return true;
}

bool isReservedWord(const char* p) {
    switch (p[0] | 0x20) {
        case 'd': return startsWithWord(p, "data_");
        case 'l': return startsWithWord(p, "loop_");
        case 'g': return startsWithWord(p, "global_");
        case 's': return startsWithWord(p, "save_") || startsWithWord(p, "stop_");
        default: return false;
    }
}

void lowerInto(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

// Text of the input quoted in a message: printable ASCII kept, the rest
// shown as '?', long texts cut.
std::string shown(std::string_view text) {
    constexpr std::size_t kMax = 60;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMax; ++i)
        out += (text[i] >= ' ' && text[i] <= '~') ? text[i] : '?';
    if (text.size() > kMax) out += "...";
    return out;
}

class CifParser {
public:
    CifParser(ByteSource& in, CifVisitor& visitor)
        : in_(in), visitor_(visitor), storage_(kBlockBytes + kSlack), capacity_(kBlockBytes) {
        base_ = storage_.data();
        dataEnd_ = lineStart_ = cur_ = base_;
        ended_ = !findLineEnd();
    }

    // Reads on to the end of the input, or until the visitor does not take
    // a row: true then, and the next call hands that row again first.
    bool run();

private:
    enum class TokenKind { kValue, kTag, kData, kGlobal, kLoop, kSaveStart, kSaveEnd, kStop };
    struct Token {
        TokenKind kind;
        std::string_view text;  // a tag, a block or frame name, or the value's text
        CifValue value;
        long line;
    };

    // ---- the buffer: whole lines, refilled from the source

    // Finds the end of the line at lineStart_, reading on as needed. A last
    // line without a line break gets one put after it. False at the end.
    bool findLineEnd() {
        std::size_t searched = 0;
        for (;;) {
            const std::size_t have = static_cast<std::size_t>(dataEnd_ - lineStart_);
            if (void* nl = std::memchr(lineStart_ + searched, '\n', have - searched)) {
                lineEnd_ = static_cast<char*>(nl);
                return true;
            }
            searched = have;
            if (sourceEnded_) {
                *dataEnd_ = '\n';
                lineEnd_ = dataEnd_;
                if (have == 0) return false;
                lastLineOpen_ = true;
                return true;
            }
            refill();
        }
    }

    // Moves to the start of the next line (cur_ is at the line break).
    bool nextLine() {
        if (lastLineOpen_ || ended_) {
            ended_ = true;
            return false;
        }
        lineStart_ = cur_ = lineEnd_ + 1;
        ++line_;
        if (!findLineEnd()) {
            --line_;  // no line there: messages name the last one
            ended_ = true;
            return false;
        }
        return true;
    }

    // Keeps the current line and the row or text field being read, moves
    // them to the front (into a larger buffer when they fill it) and reads
    // more after them.
    void refill() {
        char* keep = lineStart_;
        if (anchor_ && anchor_ < keep) keep = anchor_;
        const std::size_t live = static_cast<std::size_t>(dataEnd_ - keep);
        if (live == capacity_) {
            if (capacity_ * 2 > kMaxCifRowBytes)
                fail(line_, "a line or row longer than " + std::to_string(kMaxCifRowBytes >> 20) + " MiB");
            std::vector<char> larger(capacity_ * 2 + kSlack);
            std::memcpy(larger.data(), keep, live);
            relocate(keep, larger.data());
            storage_.swap(larger);
            capacity_ *= 2;
            base_ = storage_.data();
        } else if (keep != base_) {
            std::memmove(base_, keep, live);
            relocate(keep, base_);
        }
        const std::size_t got = in_.read(dataEnd_, capacity_ - live);
        if (got == 0) sourceEnded_ = true;
        dataEnd_ += got;
    }

    // Every pointer into the buffer moves with the bytes at `from`.
    void relocate(char* from, char* to) {
        auto move = [&](auto*& p) { p = to + (p - from); };
        move(lineStart_);
        move(cur_);
        if (anchor_) move(anchor_);
        if (textOpen_) move(textOpen_);
        dataEnd_ = to + (dataEnd_ - from);
        for (std::size_t i = 0; i < keptValues_; ++i) {
            std::string_view& t = row_[i].text;
            t = std::string_view(to + (t.data() - from), t.size());
        }
    }

    [[noreturn]] void fail(long line, const std::string& what) const {
        throw Error(in_.name() + ", line " + std::to_string(line) + ": " + what, ErrorKind::kInput);
    }

    [[noreturn]] void failCharacter(const char* p) const {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", byte(*p));
        fail(line_, byte(*p) >= 0x80 ? std::string("a byte outside ASCII (") + code + ") outside quotes"
                                      : std::string("unexpected control character (") + code + ")");
    }

    // ---- tokens

    // Skips white space and comments. False at the end of the input;
    // otherwise cur_ is at the first byte of a token.
    bool skipBlank() {
        if (ended_) return false;
        for (;;) {
            const char c = *cur_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++cur_;
            } else if (c == '\n') {
                if (!nextLine()) return false;
            } else if (c == '#') {
                cur_ = lineEnd_;
            } else {
                return true;
            }
        }
    }

    // A value at cur_ (a tag or reserved word there is the caller's to rule out).
    void readValue(CifValue& v) {
        char* p = cur_;
        const unsigned char cls = kClass[byte(*p)];
        if (cls == kPlain || cls == kKeywordInitial || (cls == kSemicolon && p != lineStart_)) {
            char* e = p + 1;
            while (kNonblank[byte(*e)]) ++e;
            if (!isWhite(*e)) failCharacter(e);
            const std::size_t n = static_cast<std::size_t>(e - p);
            v.text = std::string_view(p, n);
            v.quoted = false;
            v.unknown = n == 1 && *p == '?';
            v.inapplicable = n == 1 && *p == '.';
            cur_ = e;
            return;
        }
        if (cls == kQuote) return readQuoted(v);
        if (cls == kSemicolon) return readTextField(v);
        if (cls == kDollar) fail(line_, "a value may not begin with '$' (a save-frame reference)");
        failCharacter(p);
    }

    // A quote closes only where white space, a comment or the end follows it.
    void readQuoted(CifValue& v) {
        char* p = cur_;
        const char quote = *p;
        char* from = p + 1;
        for (;;) {
            char* q = static_cast<char*>(std::memchr(from, quote, static_cast<std::size_t>(lineEnd_ - from)));
            if (!q) fail(line_, std::string("unterminated quoted value: ") + quote + shown({p + 1, static_cast<std::size_t>(lineEnd_ - p - 1)}));
            if (endsWord(q[1])) {
                v.text = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
                v.quoted = true;
                v.unknown = v.inapplicable = false;
                cur_ = q + 1;
                return;
            }
            from = q + 1;
        }
    }

    // From a ';' at the start of a line to the next line that starts with ';'.
    void readTextField(CifValue& v) {
        const long openLine = line_;
        textOpen_ = cur_;
        const bool ownAnchor = anchor_ == nullptr;
        if (ownAnchor) anchor_ = cur_;
        cur_ = lineEnd_;
        for (;;) {
            if (!nextLine()) fail(openLine, "unterminated text field (no later line begins with ';')");
            if (*lineStart_ == ';') break;
            cur_ = lineEnd_;
        }
        const char* start = textOpen_ + 1;
        std::size_t n = static_cast<std::size_t>(lineStart_ - 1 - start);
        if (n > 0 && start[n - 1] == '\r') --n;
        v.text = std::string_view(start, n);
        v.quoted = true;
        v.unknown = v.inapplicable = false;
        cur_ = lineStart_ + 1;
        if (!endsWord(*cur_)) fail(line_, "text after the ';' that closes a text field");
        textOpen_ = nullptr;
        if (ownAnchor) anchor_ = nullptr;
    }

    // A run of name characters from p; it must end in white space.
    char* nameEnd(char* p) const {
        while (kNonblank[byte(*p)]) ++p;
        if (!isWhite(*p)) failCharacter(p);
        return p;
    }

    Token readToken() {
        char* p = cur_;
        Token t{TokenKind::kValue, {}, {}, line_};
        const unsigned char cls = kClass[byte(*p)];
        if (cls == kUnderscore) {
            char* e = nameEnd(p + 1);
            if (e == p + 1) fail(line_, "a '_' without a tag name");
            // White space must follow a tag; the line break put after an
            // unterminated last line is the end of the file instead.
            if (e == lineEnd_ && lastLineOpen_) fail(line_, "the file ends right after tag " + shown({p, static_cast<std::size_t>(e - p)}));
            t.kind = TokenKind::kTag;
            t.text = std::string_view(p, static_cast<std::size_t>(e - p));
            cur_ = e;
            return t;
        }
        if (cls == kKeywordInitial && isReservedWord(p)) return readReservedWord(p, t);
        readValue(t.value);
        t.text = t.value.text;
        return t;
    }

    Token readReservedWord(char* p, Token& t) {
        if (startsWithWord(p, "data_")) {
            char* e = nameEnd(p + 5);
            t.kind = TokenKind::kData;
            t.text = std::string_view(p + 5, static_cast<std::size_t>(e - p - 5));
            cur_ = e;
            return t;
        }
        if (startsWithWord(p, "save_")) {
            char* e = nameEnd(p + 5);
            t.kind = e == p + 5 ? TokenKind::kSaveEnd : TokenKind::kSaveStart;
            t.text = std::string_view(p + 5, static_cast<std::size_t>(e - p - 5));
            cur_ = e;
            return t;
        }
        std::size_t n = 5;
        if (startsWithWord(p, "loop_")) t.kind = TokenKind::kLoop;
        else if (startsWithWord(p, "stop_")) t.kind = TokenKind::kStop;
        else t.kind = TokenKind::kGlobal, n = 7;
        if (!endsWord(p[n])) {
            char* e = p;
            while (kNonblank[byte(*e)]) ++e;
            std::string what = shown({p, static_cast<std::size_t>(e - p)});
            what += " begins with a reserved word";
            fail(line_, what);
        }
        cur_ = p + n;
        return t;
    }

    // ---- the grammar

    void checkUniqueTag(std::string_view tag, long line) {
        lowerInto(tag, scratch_);
        if (!blockTags_.insert(scratch_).second) fail(line, "duplicate tag " + shown(tag));
    }

    // The category of a lower-cased tag: up to its first '.'; none for a
    // tag without one.
    static std::string_view categoryOf(std::string_view tag) {
        const std::size_t dot = tag.find('.');
        return dot == std::string_view::npos ? std::string_view() : tag.substr(0, dot);
    }

    // A tag's name within its category: after "<category>.", or the whole
    // tag when it has no category.
    static std::string_view nameIn(std::string_view category, std::string_view tag) {
        return category.empty() ? tag : tag.substr(category.size() + 1);
    }

    // A tag (already read) and its value; inside a frame nothing is kept.
    void readPair(const Token& tag, bool inFrame) {
        lowerInto(tag.text, pairTag_);
        if (!inFrame) checkUniqueTag(tag.text, tag.line);
        // The tag's view ends with the next read of the source.
        const std::string shownTag = shown(tag.text);
        if (!skipBlank()) fail(tag.line, shownTag + " has no value");
        const long valueLine = line_;
        Token value = readToken();
        if (value.kind != TokenKind::kValue) fail(tag.line, shownTag + " has no value");
        if (inFrame || !reporting_) return;

        const std::string_view category = categoryOf(pairTag_);
        if (pairCount_ > 0 && category != pairCategory_) flushPairs();
        if (pairCount_ == 0) {
            pairCategory_.assign(category);
            pairLine_ = valueLine;
            pairNames_.clear();
        }
        pairNames_.emplace_back(nameIn(category, pairTag_));
        if (pairTexts_.size() <= pairCount_) {
            pairTexts_.emplace_back();
            pairValues_.emplace_back();
        }
        pairTexts_[pairCount_].assign(value.value.text);
        pairValues_[pairCount_] = value.value;
        ++pairCount_;
    }

    // A run of pairs of one category is one table of one row.
    void flushPairs() {
        if (pairCount_ == 0) return;
        const std::size_t count = pairCount_;
        pairCount_ = 0;
        if (!visitor_.beginTable(pairCategory_, pairNames_, CifTableKind::kPairs)) return;
        for (std::size_t i = 0; i < count; ++i) pairValues_[i].text = pairTexts_[i];
        // A table of one row is never held: it is not the start of a next one.
        (void)visitor_.row(pairValues_.data(), pairLine_);
        visitor_.endTable();
    }

    // After loop_: its tags, then its values up to the next tag, reserved
    // word or the end.
    void readLoop(long loopLine, bool inFrame) {
        loopTags_.clear();
        while (skipBlank() && *cur_ == '_') {
            Token tag = readToken();
            if (!inFrame) checkUniqueTag(tag.text, tag.line);
            loopTags_.emplace_back();
            lowerInto(tag.text, loopTags_.back());
        }
        if (loopTags_.empty()) fail(loopLine, "loop_ without tags");
        const std::size_t width = loopTags_.size();

        bool keep = false;
        if (reporting_ && !inFrame) {
            const std::string category(categoryOf(loopTags_[0]));
            const std::string prefix = category + ".";
            CifTableKind kind = CifTableKind::kLoop;
            if (!category.empty()) {
                for (std::string& tag : loopTags_) {
                    if (tag.compare(0, prefix.size(), prefix) == 0) tag.erase(0, prefix.size());
                    else kind = CifTableKind::kMixedLoop;
                }
            }
            keep = visitor_.beginTable(category, loopTags_, kind);
        }
        if (row_.size() < width) row_.resize(width);

        const long values = keep ? readLoopValues<true>(width, 0) : readLoopValues<false>(width, 0);
        if (held_) {
            heldWidth_ = width;
            heldLoopLine_ = loopLine;
            return;
        }
        endLoop(values, width, loopLine, keep);
    }

    void endLoop(long values, std::size_t width, long loopLine, bool keep) {
        if (values % static_cast<long>(width) != 0)
            fail(loopLine, "the loop has " + std::to_string(values) + " values for its " + std::to_string(width) +
                               " tags, not a whole number of rows");
        if (keep) visitor_.endTable();
    }

    // The row the visitor did not take, handed again, then the rest of its
    // loop. False when the visitor holds a row again.
    bool resumeLoop() {
        if (!visitor_.row(row_.data(), heldRowLine_)) return false;
        held_ = false;
        anchor_ = nullptr;
        const long values = readLoopValues<true>(heldWidth_, heldValues_);
        if (held_) return false;
        endLoop(values, heldWidth_, heldLoopLine_, true);
        return true;
    }

    // The values of a loop up to the next tag, reserved word or the end,
    // handed out row by row when `kKeep`; returns how many there were.
    // A row the visitor does not take stops the reading after it (held_),
    // its views still valid: nothing more is read before it is handed again.
    template <bool kKeep>
    long readLoopValues(std::size_t width, long valuesBefore) {
        std::size_t column = 0;
        long values = valuesBefore;
        long rowLine = 0;
        CifValue skipped;
        char* p = cur_;
        for (;;) {
#if defined(__SSE2__)
            // Fastest: the bare values among the next 64 bytes of the line,
            // found at once by their edges in two masks, so that one value
            // need not wait for the end of the one before it. It stops at a
            // value that needs a closer look (a quote, a tag, a reserved
            // word, a comment) or that runs past the 64 bytes. p is at white
            // space or at a value's first byte.
            {
                const std::size_t span = std::min<std::size_t>(64, static_cast<std::size_t>(lineEnd_ - p) + 1);
                const std::uint64_t inLine = span == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1;
                const ByteMasks m = classify64(p);
                const std::uint64_t white = m.white & inLine, name = m.name & inLine;
                if ((white | name) == inLine) {
                    std::uint64_t starts = name & ~(name << 1);
                    std::uint64_t ends = white & (name << 1);  // the byte after each value
                    std::size_t done = 0;
                    while (starts && ends) {
                        const std::size_t start = static_cast<std::size_t>(__builtin_ctzll(starts));
                        const std::size_t end = static_cast<std::size_t>(__builtin_ctzll(ends));
                        const char* v = p + start;
                        const std::size_t n = end - start;
                        const unsigned char cls = kClass[byte(*v)];
                        if (cls != kPlain && (cls != kKeywordInitial || (n >= 5 && isReservedWord(v)))) break;
                        if (kKeep && column == 0) {
                            anchor_ = const_cast<char*>(v);
                            rowLine = line_;
                        }
                        CifValue& value = kKeep ? row_[column] : skipped;
                        const bool single = n == 1;
                        value.text = std::string_view(v, n);
                        value.quoted = false;
                        value.unknown = single & (*v == '?');
                        value.inapplicable = single & (*v == '.');
                        starts &= starts - 1;
                        ends &= ends - 1;
                        done = end;
                        ++values;
                        if (++column == width) {
                            column = 0;
                            if (kKeep && !deliver(rowLine, values, p + end)) return values;
                        }
                    }
                    if (done > 0) {
                        p += done;
                        continue;
                    }
                }
            }
#endif
            CifValue& value = kKeep ? row_[column] : skipped;
            // One value at a time: blanks on the same line, then a bare
            // value that is not a reserved word (those all have a '_' at
            // their fifth or seventh byte). Nothing here reads more of the
            // source, so the row's views need no tracking.
            p = skipSpaces(p);
            const unsigned char cls = kClass[byte(*p)];
            const char* end;
            if ((cls == kPlain || cls == kKeywordInitial) && kIsWhite[byte(*(end = bareEnd(p + 1)))] &&
                (cls == kPlain || end - p < 5 || !isReservedWord(p))) {
                if (kKeep && column == 0) {
                    anchor_ = p;
                    rowLine = line_;
                }
                const std::size_t n = static_cast<std::size_t>(end - p);
                const bool single = n == 1;
                const char first = *p;
                value.text = std::string_view(p, n);
                value.quoted = false;
                value.unknown = single & (first == '?');
                value.inapplicable = single & (first == '.');
                p = const_cast<char*>(end);
            } else if (cls == kWhite || cls == kComment) {
                // Blanks past the line's end: read on, then look again.
                cur_ = p;
                keptValues_ = kKeep ? column : 0;
                if (!skipBlank()) break;
                p = cur_;
                continue;
            } else {
                cur_ = p;
                keptValues_ = kKeep ? column : 0;
                if (cls == kUnderscore || (cls == kKeywordInitial && isReservedWord(p))) break;
                if (kKeep && column == 0) {
                    anchor_ = p;
                    rowLine = line_;
                }
                readValue(value);
                p = cur_;
            }
            ++values;
            if (++column == width) {
                column = 0;
                if (kKeep && !deliver(rowLine, values, p)) return values;
            }
        }
        keptValues_ = 0;
        anchor_ = nullptr;
        return values;
    }

    // Hands a whole row to the visitor; `after` is where the reading goes on.
    // False when the visitor holds it.
    bool deliver(long rowLine, long values, const char* after) {
        if (visitor_.row(row_.data(), rowLine)) {
            anchor_ = nullptr;
            return true;
        }
        held_ = true;
        heldRowLine_ = rowLine;
        heldValues_ = values;
        cur_ = const_cast<char*>(after);
        keptValues_ = 0;
        return false;
    }

    // save_<name> ... save_: items read and checked, none reported.
    void readFrame(const Token& start) {
        lowerInto(start.text, scratch_);
        const std::string name = shown(start.text);  // the view ends with the next read
        if (!frameNames_.insert(scratch_).second) fail(start.line, "duplicate frame save_" + name);
        bool afterLoop = false;
        for (;;) {
            if (!skipBlank()) fail(start.line, "frame save_" + name + " is not closed by save_");
            Token t = readToken();
            if (t.kind == TokenKind::kStop && afterLoop) {
                afterLoop = false;
                continue;
            }
            afterLoop = false;
            switch (t.kind) {
                case TokenKind::kSaveEnd: return;
                case TokenKind::kSaveStart:
                    // "save_#..." closes the frame; the rest is a comment.
                    if (t.text[0] == '#') {
                        cur_ = const_cast<char*>(t.text.data());
                        return;
                    }
                    fail(t.line, "frame save_" + shown(t.text) + " inside frame save_" + name);
                case TokenKind::kTag: readPair(t, true); break;
                case TokenKind::kLoop:
                    readLoop(t.line, true);
                    afterLoop = true;
                    break;
                default:
                    fail(t.line, "unexpected " + describe(t) + " inside frame save_" + name);
            }
        }
    }

    static std::string describe(const Token& t) {
        switch (t.kind) {
            case TokenKind::kValue: return "value '" + shown(t.text) + "'";
            case TokenKind::kTag: return "tag " + shown(t.text);
            case TokenKind::kData: return "data_" + shown(t.text);
            case TokenKind::kGlobal: return "global_";
            case TokenKind::kLoop: return "loop_";
            case TokenKind::kSaveStart: return "save_" + shown(t.text);
            case TokenKind::kSaveEnd: return "save_";
            case TokenKind::kStop: return "stop_";
        }
        return "token";
    }

    void startBlock(const Token& heading) {
        if (heading.kind == TokenKind::kData) {
            // An empty name counts as "#", as the gemmi library has it.
            lowerInto(heading.text.empty() ? std::string_view("#") : heading.text, scratch_);
            if (!blockNames_.insert(scratch_).second) fail(heading.line, "duplicate block data_" + shown(heading.text));
        }
        blockTags_.clear();
        frameNames_.clear();
    }

    enum class BlockEnd { kInput, kHeading, kHeld };
    // The items of one block, from its start or from the loop after a held
    // row. kHeading when another block heading follows, left in `heading`.
    BlockEnd readBlockItems(Token& heading, bool afterLoop) {
        for (;;) {
            if (!skipBlank()) {
                flushPairs();
                return BlockEnd::kInput;
            }
            Token t = readToken();
            if (t.kind == TokenKind::kStop && afterLoop) {
                afterLoop = false;
                continue;
            }
            afterLoop = false;
            if (t.kind != TokenKind::kTag) flushPairs();
            switch (t.kind) {
                case TokenKind::kTag: readPair(t, false); break;
                case TokenKind::kLoop:
                    readLoop(t.line, false);
                    if (held_) return BlockEnd::kHeld;
                    afterLoop = true;
                    break;
                case TokenKind::kSaveStart: readFrame(t); break;
                case TokenKind::kData:
                case TokenKind::kGlobal: heading = t; return BlockEnd::kHeading;
                case TokenKind::kValue: fail(t.line, "value '" + shown(t.text) + "' without a tag");
                case TokenKind::kStop: fail(t.line, "stop_ without a loop before it");
                case TokenKind::kSaveEnd: fail(t.line, "save_ without a frame to close");
            }
        }
    }

    ByteSource& in_;
    CifVisitor& visitor_;
    std::vector<char> storage_;
    std::size_t capacity_;
    char* base_ = nullptr;
    char* dataEnd_ = nullptr;
    char* lineStart_ = nullptr;
    char* lineEnd_ = nullptr;  // the line break ending the current line
    char* cur_ = nullptr;
    char* anchor_ = nullptr;    // the first byte of the row being kept
    char* textOpen_ = nullptr;  // the ';' of the text field being read
    bool sourceEnded_ = false;
    bool lastLineOpen_ = false;  // the last line had no line break of its own
    bool ended_ = false;
    long line_ = 1;

    bool reporting_ = false;  // in the first block
    bool started_ = false;
    Token heading_{};
    // A row the visitor did not take, and where its loop stands.
    bool held_ = false;
    long heldRowLine_ = 0;
    long heldValues_ = 0;
    std::size_t heldWidth_ = 0;
    long heldLoopLine_ = 0;
    std::vector<CifValue> row_;
    std::size_t keptValues_ = 0;  // row_ entries that view the buffer
    std::vector<std::string> loopTags_;

    std::string pairCategory_;
    std::vector<std::string> pairNames_;
    std::vector<std::string> pairTexts_;
    std::vector<CifValue> pairValues_;
    std::size_t pairCount_ = 0;
    long pairLine_ = 0;
    std::string pairTag_;

    std::unordered_set<std::string> blockNames_, blockTags_, frameNames_;
    std::string scratch_;
};

bool CifParser::run() {
    bool afterLoop = false;
    if (held_) {
        // Rows are held only in the first block, which reports them.
        if (!resumeLoop()) return true;
        afterLoop = true;
    } else if (!started_) {
        if (!skipBlank()) fail(line_, "no data_ block (the file holds no CIF items)");
        heading_ = readToken();
        if (heading_.kind != TokenKind::kData && heading_.kind != TokenKind::kGlobal)
            fail(heading_.line, "expected a data_ block heading, found " + describe(heading_));
        reporting_ = true;
        started_ = true;
        startBlock(heading_);
    } else {
        return false;  // read to its end already
    }
    for (;;) {
        const BlockEnd end = readBlockItems(heading_, afterLoop);
        afterLoop = false;
        if (end == BlockEnd::kHeld) return true;
        reporting_ = false;
        if (end == BlockEnd::kInput) return false;
        startBlock(heading_);
    }
}

}  // namespace

struct CifReader::Parser : CifParser {
    using CifParser::CifParser;
};

CifReader::CifReader(ByteSource& in, CifVisitor& visitor) : parser_(std::make_unique<Parser>(in, visitor)) {}
CifReader::~CifReader() = default;
bool CifReader::read() { return parser_->run(); }

void readCif(ByteSource& in, CifVisitor& visitor) {
    CifReader reader(in, visitor);
    while (reader.read()) {
    }
}

}  // namespace varnelix
