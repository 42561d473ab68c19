#pragma once
// Fixed-column text: output lines built field by field (I, F, A, X and
// literals) into a reused buffer, the writer that puts them on a stream, and
// the readers of numeric fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// A text stream written line by line. A write that fails raises Error
// naming the stream, so a full disk never passes as a finished run.
// Files are written through the writer's own buffer in large blocks; standard
// output goes through stdio line by line, so that it keeps its place among
// the diagnostics on standard error.
class Writer {
public:
    // Creates or replaces the file.
    static Writer create(const std::string& path);
    // Writes beside `path` under a temporary name and puts the file in its
    // place only when close() succeeds; otherwise the temporary file goes, so
    // nothing half-written stands under the final name.
    static Writer createWhole(const std::string& path);
    // Writes `temporary` for the file `name` (the name its messages give);
    // the StagedFiles that made it puts it in place.
    static Writer createStaged(const std::string& name, const std::string& temporary);
    static Writer standardOutput();
    // Takes every line and keeps none.
    static Writer discard();

    Writer(Writer&& other) noexcept;
    Writer& operator=(Writer&&) = delete;
    Writer(const Writer&) = delete;
    // Writes what is still buffered, without raising: on the way out of a
    // failed run the file keeps what was put into it.
    ~Writer();

    void put(const Line& line) {
        const std::string_view text = line.view();
        if (line.overflowed()) tooLong();
        if (fd_ >= 0 && text.size() < kBufferSize - used_) {
            std::memcpy(buf_.get() + used_, text.data(), text.size());
            used_ += text.size();
            buf_[used_++] = '\n';
            return;
        }
        putSlow(text);
    }
    // Text of any length, as it is: no line end is added.
    void text(std::string_view text);
    void close();  // flushes; raises Error when the data did not reach the file
    void flush();  // hands on what is buffered; raises Error when it cannot
    const std::string& name() const { return name_; }

private:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 16;
    static_assert(Line::kCapacity < kBufferSize);

    Writer(int fd, std::FILE* stream, std::string name);
    void putSlow(std::string_view text);
    bool drain();  // false, with errno set, when a write fails
    [[noreturn]] void fail() const;
    [[noreturn]] void tooLong() const;
    int fd_ = -1;                    // an owned file, or -1
    std::FILE* stream_ = nullptr;    // standard output, not owned
    std::unique_ptr<char[]> buf_;    // for fd_
    std::size_t used_ = 0;
    std::string name_;
    bool discard_ = false;
    std::string temporary_;          // createWhole: the name written until close
};

// The files of one structure, each written under a temporary name beside
// its own and put in place together once every one is complete: a run that
// fails leaves the files it would have replaced as they were, and no
// temporary file.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();  // removes every temporary file not put in place

    // A writer of a temporary file for `path`; raises Error when it cannot
    // be made, or when a folder stands under the name.
    Writer open(const std::string& path);
    // The temporary file written for `path`, to read back what was written.
    const std::string& temporaryOf(const std::string& path) const;
    // Puts every file in place, in the order opened (the writers closed).
    void commit();

private:
    struct File {
        std::string path, temporary;
    };
    std::vector<File> files_;
};

// Numeric input fields. They return false for text that is not a number (or
// a real beyond the single-precision range); the caller names the place.
bool readIntField(std::string_view field, int& value);
bool readRealField(std::string_view field, int decimals, float& value);

// Free-form reading of one number from a command-line value.
enum class FreeRead { kValue, kEmpty, kBad };
FreeRead readFreeReal(std::string_view text, float& value);

// A value that is not one of the fixed-column fields (a mean across models,
// a picture's coordinate, seconds) with `decimals` decimals, rounded as
// printf's "%.*f" rounds it but with a point in every locale; "nan" or
// "inf" when it is not finite.
std::string fixedDecimals(double value, int decimals);

}  // namespace varnelix
