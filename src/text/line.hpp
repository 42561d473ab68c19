#pragma once
// An output record built field by field (I, F, A, X and literals) into a
// reused buffer, in fixed columns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnelix {

// One output record. Fields that do not fit print as asterisks. A line that
// runs past its capacity is marked, and a writer refuses to write it.
class Line {
public:
    static constexpr std::size_t kCapacity = 512;

    Line& clear() { len_ = 0; overflowed_ = false; return *this; }
    // The writers' loops call these for every field: here, so that they inline.
    Line& lit(std::string_view text) {
        std::size_t n = text.size();
        if (n > kCapacity - len_) {
            n = kCapacity - len_;
            overflowed_ = true;
        }
        if (n == 0) return *this;  // an empty view may hold a null pointer, which memcpy must not get
        std::memcpy(buf_ + len_, text.data(), n);
        len_ += n;
        return *this;
    }
    Line& x(int n) { return fill(n, ' '); }
    Line& i(int w, int value);                  // Iw
    // Iw within its decimal range; beyond it the hybrid-36 numbers of the
    // PDB format (w of at most 8), then asterisks.
    Line& hybrid36(int w, int value) {
        return w == 5 && value < 100000 ? i(5, value) : w == 4 && value < 10000 ? i(4, value) : beyondDecimal(w, value);
    }
    Line& f(int w, int d, float value);         // Fw.d
    Line& a(int w, std::string_view value);     // Aw
    Line& a(std::string_view value) { return lit(value); }  // A
    // A character variable of fixed length: the value blank-padded or cut.
    Line& field(int length, std::string_view value);

    // Free-form (list-directed) items: a record starts with one blank; an
    // integer takes twelve columns.
    Line& freeText(std::string_view text) { return lit(" ").lit(text); }
    Line& freeInt(int value) { return i(12, value); }

    std::string_view view() const { return {buf_, len_}; }
    bool overflowed() const { return overflowed_; }

private:
    Line& fill(int w, char c) {
        std::size_t n = w > 0 ? static_cast<std::size_t>(w) : 0;
        if (n > kCapacity - len_) {
            n = kCapacity - len_;
            overflowed_ = true;
        }
        std::memset(buf_ + len_, c, n);
        len_ += n;
        return *this;
    }
    Line& stars(int w);
    Line& beyondDecimal(int w, int value);
    bool fixedInPlace(int w, int d, float value);
    void placeDigits8(int w, int d, int n, bool negative, std::uint64_t q);
    char buf_[kCapacity];
    std::size_t len_ = 0;
    bool overflowed_ = false;
};

}  // namespace varnelix
