#pragma once
// The writer that puts lines on a stream and checks every write, and the
// staging of a structure's files so that they stand whole or not at all.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/line.hpp"

namespace varnelix {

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

}  // namespace varnelix
