/*
 * Opens an input from a path or a buffer, reads its first block to learn what it holds, and
 * returns a stream that starts again at the first byte. The sources are stacked: open() reads
 * ahead from the raw one and, when it sees gzip, puts a ReplaySource and a GzipSource on top. It
 * then reads ahead once more from the inflated bytes. sniffFormat() judges the last block read,
 * which an outer ReplaySource hands out again before the rest. Because read() returning 0 means
 * the end, a source that has more to give must not return 0 for a non-empty buffer.
 */
#include "input/byte_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Where zlib is not built (the browser app), the page inflates a gzip file
// itself: see GzipSource below.
#ifndef VARNELIX_ZLIB
#define VARNELIX_ZLIB 1
#endif
#if VARNELIX_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/error.hpp"

namespace varnelix {

namespace {

// Owns the descriptor it is given, so whoever opened it must not close it after handing it over.
class FileSource final : public ByteSource {
public:
    FileSource(std::string name, int fd) : ByteSource(std::move(name)), fd_(fd) {}
    ~FileSource() override { ::close(fd_); }

    std::size_t read(char* buf, std::size_t n) override {
        for (;;) {
            // The count is capped because read() reports it in an ssize_t. A short count is passed
            // on as it is, so a caller that needs a full block has to loop, as readHead() does.
            const ssize_t got = ::read(fd_, buf, std::min<std::size_t>(n, SSIZE_MAX));
            if (got >= 0) return static_cast<std::size_t>(got);
            // EINTR means a signal came before any byte was read, so the call is repeated.
            // Otherwise a harmless signal would end the run as a read error.
            if (errno != EINTR)
                throw Error("cannot read '" + name() + "': " + std::strerror(errno), ErrorKind::kFile);
        }
    }

private:
    int fd_;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(std::string name, const char* data, std::size_t size)
        : ByteSource(std::move(name)), pos_(data), end_(data + size) {}

    std::size_t read(char* buf, std::size_t n) override {
        const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - pos_));
        // An empty buffer may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (take > 0) std::memcpy(buf, pos_, take);
        pos_ += take;
        return take;
    }

private:
    const char* pos_;
    const char* end_;
};

// Hands out the block read ahead to tell the format, then reads on from the
// source it came from.
class ReplaySource final : public ByteSource {
public:
    // The base class is initialised before the members, so inner->name() is read while inner still
    // holds the source, before the move into inner_.
    ReplaySource(std::unique_ptr<ByteSource> inner, std::vector<char> head)
        : ByteSource(inner->name()), inner_(std::move(inner)), head_(std::move(head)) {}

    std::size_t read(char* buf, std::size_t n) override {
        if (pos_ < head_.size()) {
            // One call never joins the head to the bytes after it. With a head of 65536 bytes and
            // reads of 50000, the calls give 50000, then 15536, and the third goes to inner_.
            const std::size_t take = std::min(n, head_.size() - pos_);
            std::memcpy(buf, head_.data() + pos_, take);
            pos_ += take;
            if (pos_ == head_.size()) {
                // clear() would keep the capacity, while the swap releases the block. The empty
                // head with pos_ at 0 then sends all later reads to inner_.
                std::vector<char>().swap(head_);  // handed out: free it
                pos_ = 0;
            }
            return take;
        }
        return inner_->read(buf, n);
    }

private:
    std::unique_ptr<ByteSource> inner_;
    std::vector<char> head_;
    std::size_t pos_ = 0;
};

#if VARNELIX_ZLIB

// Inflates a gzip stream into the caller's buffer as it is read. Members
// that follow one another are read on, as gzip does; zero bytes after the
// last member (padding) are ignored.
class GzipSource final : public ByteSource {
public:
    explicit GzipSource(std::unique_ptr<ByteSource> inner)
        : ByteSource(inner->name()), inner_(std::move(inner)), in_(kInputBlock) {
        // Zeroed allocator fields make zlib use its own allocator, and the zero avail_in makes the
        // first read() fetch input.
        std::memset(&z_, 0, sizeof z_);
        // 15 window bits plus 16: a gzip wrapper, not zlib's own.
        if (inflateInit2(&z_, 15 + 16) != Z_OK)
            throw Error(name() + ": cannot start gzip decompression", ErrorKind::kResources);
    }
    ~GzipSource() override { inflateEnd(&z_); }

    std::size_t read(char* buf, std::size_t n) override {
        if (finished_ || n == 0) return 0;
        // avail_out is a uInt, and a larger n would be cut off by the cast below.
        n = std::min<std::size_t>(n, UINT_MAX);
        z_.next_out = reinterpret_cast<Bytef*>(buf);
        z_.avail_out = static_cast<uInt>(n);
        // Loops until at least one byte has come out, since a return of 0 would look like the end.
        // A header, or a member that holds no data, uses up input without giving output.
        while (z_.avail_out == n) {
            if (z_.avail_in == 0 && !fillInput()) {
                // The input ended inside a member.
                if (inMember_) corrupt();
                finished_ = true;
                break;
            }
            if (!inMember_) {
                if (!startMember()) break;
                continue;
            }
            const int status = inflate(&z_, Z_NO_FLUSH);
            // By now zlib has checked the member's checksum and length. inflateReset() leaves
            // next_in and avail_in alone, so the bytes after the member are still there for
            // startMember().
            if (status == Z_STREAM_END) {
                inMember_ = false;
                if (inflateReset(&z_) != Z_OK) corrupt();
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                corrupt();
            }
        }
        return n - z_.avail_out;
    }

private:
    static constexpr std::size_t kInputBlock = 64 * 1024;

    // Called only when avail_in is 0, because next_in points into in_ and a refill overwrites it.
    bool fillInput() {
        if (inputEnded_) return false;
        const std::size_t got = inner_->read(in_.data(), in_.size());
        if (got == 0) {
            inputEnded_ = true;
            return false;
        }
        z_.next_in = reinterpret_cast<Bytef*>(in_.data());
        z_.avail_in = static_cast<uInt>(got);
        return true;
    }

    // Between members: another gzip header, or zero padding to the end.
    // Returns false when the stream has ended.
    bool startMember() {
        // The caller has made sure that at least one byte is waiting. The first member goes to
        // inflate() whatever its first byte, and later ones on 0x1f alone, so inflate() judges the
        // rest of the header.
        if (z_.next_in[0] == 0x1f || firstMember_) {
            firstMember_ = false;
            inMember_ = true;
            return true;
        }
        for (;;) {
            // Once padding has begun, each byte up to the end of the input must be zero, so
            // another member after the padding is refused too.
            if (std::any_of(z_.next_in, z_.next_in + z_.avail_in, [](Bytef b) { return b != 0; }))
                throw Error(name() + ": data after the end of the gzip stream", ErrorKind::kInput);
            z_.avail_in = 0;
            if (!fillInput()) break;
        }
        finished_ = true;
        return false;
    }

    [[noreturn]] void corrupt() {
        // zlib leaves msg null when it has no text for the failure, as when the input just stops.
        std::string detail = z_.msg ? std::string(" (") + z_.msg + ")" : std::string();
        throw Error(name() + ": corrupt or truncated gzip stream" + detail, ErrorKind::kInput);
    }

    std::unique_ptr<ByteSource> inner_;
    std::vector<char> in_;
    z_stream z_;
    bool firstMember_ = true;
    bool inMember_ = false;
    // Set when inner_ has no more bytes, while finished_ says that the inflated stream is over and
    // makes further reads return 0.
    bool inputEnded_ = false;
    bool finished_ = false;
};

#else

// The browser app has no zlib: its page inflates a gzip file with the
// browser's own DecompressionStream before the run and writes the bytes
// beside it, under the file's name with ".inflated" added. A file the
// browser could not inflate has none.
class GzipSource final : public ByteSource {
public:
    // Only the name of inner is used, and inner is destroyed when the constructor returns. The
    // inflated file is opened under the original name, so messages show the name the user gave.
    explicit GzipSource(std::unique_ptr<ByteSource> inner) : ByteSource(inner->name()) {
        const std::string path = name() + ".inflated";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw Error(name() + ": corrupt or truncated gzip stream", ErrorKind::kInput);
        inflated_ = std::make_unique<FileSource>(name(), fd);
    }

    std::size_t read(char* buf, std::size_t n) override { return inflated_->read(buf, n); }

private:
    std::unique_ptr<ByteSource> inflated_;
};

#endif

// Reads until the block is full or the source ends.
std::vector<char> readHead(ByteSource& source) {
    std::vector<char> head(kSniffBytes);
    std::size_t have = 0;
    // A source may return less than asked before its end, as GzipSource does once it has some
    // output. A head shorter than kSniffBytes therefore means that the source has ended.
    while (have < head.size()) {
        const std::size_t got = source.read(head.data() + have, head.size() - have);
        if (got == 0) break;
        have += got;
    }
    head.resize(have);
    return head;
}

bool isGzip(const std::vector<char>& head) {
    // The casts matter where char is signed: the byte 0x8b would then compare as -117.
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
           static_cast<unsigned char>(head[1]) == 0x8b;
}

OpenedInput open(std::unique_ptr<ByteSource> raw) {
    OpenedInput opened;
    std::vector<char> head = readHead(*raw);
    std::unique_ptr<ByteSource> source;
    if (isGzip(head)) {
        opened.compressed = true;
        // The bytes already read are put back in front of raw, as inflating has to start at the
        // gzip header. One layer of gzip is undone, and the result is not tested for another.
        auto gzip = std::make_unique<GzipSource>(
            std::make_unique<ReplaySource>(std::move(raw), std::move(head)));
        head = readHead(*gzip);
        source = std::move(gzip);
    } else {
        source = std::move(raw);
    }
    // Must come before the next line, which moves head away.
    opened.format = sniffFormat(head.data(), head.size());
    opened.source = std::make_unique<ReplaySource>(std::move(source), std::move(head));
    return opened;
}

bool contains(const char* data, std::size_t size, std::string_view word) {
    return std::string_view(data, size).find(word) != std::string_view::npos;
}

}  // namespace

InputFormat sniffFormat(const char* data, std::size_t size) {
    if (size > 0) {
        const unsigned char first = static_cast<unsigned char>(data[0]);
        // These are the first bytes of a MessagePack map: 0x80 to 0x8f hold the number of pairs in
        // the low four bits, 0xde and 0xdf put it in the bytes after. Other binary data can start
        // like this, so one of the key names must also turn up within 4096 bytes.
        const bool mapHeader = (first >= 0x80 && first <= 0x8f) || first == 0xde || first == 0xdf;
        const std::size_t window = std::min<std::size_t>(size, 4096);
        if (mapHeader && (contains(data, window, "dataBlocks") || contains(data, window, "encoder")))
            return InputFormat::kBinaryCif;
    }
    std::size_t k = 0;
    while (k < size) {
        const char c = data[k];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++k;
        } else if (c == '#') {
            // A comment that runs past the block leaves nothing to judge by, and the answer is
            // PDB. For "#\ndata_x" the newline is at 1, so k becomes 2 and the test below starts
            // at the d.
            const void* nl = std::memchr(data + k, '\n', size - k);
            if (!nl) return InputFormat::kPdb;
            k = static_cast<std::size_t>(static_cast<const char*>(nl) - data) + 1;
        } else {
            break;
        }
    }
    static constexpr std::string_view kData = "data_";
    // k never exceeds size, so the subtraction cannot wrap. Empty input ends here as PDB.
    if (size - k < kData.size()) return InputFormat::kPdb;
    for (std::size_t i = 0; i < kData.size(); ++i) {
        const char c = data[k + i];
        // Setting bit 0x20 turns 'D' (0x44) into 'd' (0x64). The underscore is compared as it is,
        // because 0x5f with that bit set becomes 0x7f and would not match.
        if (kData[i] == '_' ? c != '_' : (c | 0x20) != kData[i]) return InputFormat::kPdb;
    }
    return InputFormat::kMmcif;
}

OpenedInput openInputFile(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    OpenedInput failed;
    if (fd < 0) {
        failed.whyNot = std::strerror(errno);
        return failed;
    }
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || S_ISDIR(st.st_mode)) {
        // The message is made before close(), which may change errno.
        failed.whyNot = known ? "it is a folder" : std::strerror(errno);
        ::close(fd);
        return failed;
    }
    OpenedInput opened = open(std::make_unique<FileSource>(path, fd));
    // The size of a gzip file says nothing about how many bytes will come out, and a pipe has no
    // useful size, so both leave the hint at 0.
    if (S_ISREG(st.st_mode) && !opened.compressed) opened.sizeHint = static_cast<std::size_t>(st.st_size);
    return opened;
}

OpenedInput openInputMemory(const void* data, std::size_t size, std::string name) {
    return open(std::make_unique<MemorySource>(std::move(name), static_cast<const char*>(data), size));
}

}  // namespace varnelix
