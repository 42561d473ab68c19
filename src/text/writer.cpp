// Text streams written line by line; every failed write raises Error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <cstdio>
#include <cstring>

#include "text/error.hpp"
#include "text/writer.hpp"

namespace varnelix {

// The buffer exists only for an owned descriptor; with fd_ at -1 text goes through stream_, or
// nowhere when the writer discards.
Writer::Writer(int fd, std::FILE* stream, std::string name)
    : fd_(fd), stream_(stream), name_(std::move(name)) {
    if (fd_ >= 0) buf_.reset(new char[kBufferSize]);
}

// The source must give up the descriptor and the temporary name, or its destructor would close the
// file and unlink the temporary that now belong to this writer. A moved-from string may keep its
// text, hence the explicit clear.
Writer::Writer(Writer&& other) noexcept
    : fd_(other.fd_), stream_(other.stream_), buf_(std::move(other.buf_)), used_(other.used_),
      name_(std::move(other.name_)), discard_(other.discard_), temporary_(std::move(other.temporary_)) {
    other.fd_ = -1;
    other.stream_ = nullptr;
    other.used_ = 0;
    other.temporary_.clear();
}

// A temporary name still set here means close() did not get through its rename, so the partial
// file is removed. errno is restored because this may run while a caller is still handling an
// error.
Writer::~Writer() {
    const int saved = errno;
    if (fd_ >= 0) {
        drain();
        ::close(fd_);
    }
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    errno = saved;
}

// The temporary lies beside the path, so the rename in close() stays within one directory. Process
// id and counter keep names apart, as in out.pdb.part-4242-0, and O_EXCL refuses a name already
// there instead of truncating it.
Writer Writer::createWhole(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    const std::string temporary = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    int fd;
    do {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw Error("cannot create '" + path + "': " + std::strerror(errno), ErrorKind::kFile);
    }
    Writer w(fd, nullptr, path);
    w.temporary_ = temporary;
    return w;
}

// temporary_ stays empty, so this writer neither renames nor unlinks the file; StagedFiles does
// both.
Writer Writer::createStaged(const std::string& name, const std::string& temporary) {
    int fd;
    do {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw Error("cannot create '" + name + "': " + std::strerror(errno), ErrorKind::kFile);
    return Writer(fd, nullptr, name);
}

StagedFiles::~StagedFiles() {
    const int saved = errno;
    for (const File& f : files_) ::unlink(f.temporary.c_str());
    errno = saved;
}

Writer StagedFiles::open(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    // A folder in the way is found now, before any work, as creating the
    // file itself would find it.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw Error("cannot create '" + path + "': " + std::strerror(EISDIR), ErrorKind::kFile);
    const std::string temporary = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    Writer w = Writer::createStaged(path, temporary);
    // Listed only once the file exists, so the destructor does not unlink a name that could not be
    // created.
    files_.push_back({path, temporary});
    return w;
}

// The reference points into files_: a further open() may invalidate it, and commit() does. After a
// successful commit() the list is empty and this raises Error.
const std::string& StagedFiles::temporaryOf(const std::string& path) const {
    for (const File& f : files_)
        if (f.path == path) return f.temporary;
    throw Error("'" + path + "' was not written", ErrorKind::kFile);
}

void StagedFiles::commit() {
    for (std::size_t k = 0; k < files_.size(); ++k) {
        if (::rename(files_[k].temporary.c_str(), files_[k].path.c_str()) != 0) {
            const int code = errno;
            // Files already renamed leave the list, so front() is the one that failed and the
            // destructor removes only the remaining temporaries. With three files and a failure at
            // k = 1, the second and third stay listed.
            files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(k));
            throw Error("cannot write '" + files_.front().path + "': " + std::strerror(code), ErrorKind::kFile);
        }
    }
    files_.clear();
}

Writer Writer::discard() {
    Writer w(-1, nullptr, "nothing");
    w.discard_ = true;
    return w;
}

void Writer::text(std::string_view text) {
    if (discard_) return;
    errno = 0;
    if (fd_ < 0) {
        if (!stream_) fail();
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) fail();
        return;
    }
    while (!text.empty()) {
        // Drains only when more text is waiting, so the buffer may be left exactly full; put()
        // then goes to putSlow(). From empty, 100000 bytes fill 65536, drain, and leave 34464
        // buffered.
        if (used_ == kBufferSize && !drain()) fail();
        const std::size_t n = std::min(text.size(), kBufferSize - used_);
        std::memcpy(buf_.get() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

Writer Writer::create(const std::string& path) {
    // The modes fopen(path, "w") would use.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw Error("cannot create '" + path + "': " + std::strerror(errno), ErrorKind::kFile);
    }
    return Writer(fd, nullptr, path);
}

Writer Writer::standardOutput() { return Writer(-1, stdout, "standard output"); }

void Writer::fail() const {
    // Read before the message is built, since that may change errno. Callers zero it first, so a
    // stale value is not given as the reason.
    int code = errno;
    throw Error("cannot write '" + name_ + "': " + (code ? std::strerror(code) : "write error"), ErrorKind::kFile);
}

void Writer::tooLong() const {
    throw Error("cannot write '" + name_ + "': a line is longer than " + std::to_string(Line::kCapacity) + " characters",
                ErrorKind::kFile);
}

bool Writer::drain() {
    std::size_t done = 0;
    while (done < used_) {
        // A write may take only part of the block; the loop goes on from done and repeats an
        // interrupted call.
        const ssize_t n = ::write(fd_, buf_.get() + done, used_ - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            errno = 0;  // nothing written and no reason given
            used_ = 0;
            return false;
        } else if (errno != EINTR) {
            used_ = 0;  // a failed block is dropped, not retried at close
            return false;
        }
    }
    used_ = 0;
    return true;
}

void Writer::putSlow(std::string_view text) {
    if (discard_) return;
    errno = 0;
    if (fd_ < 0) {
        if (!stream_) fail();  // moved from
        if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size() ||
            std::fputc('\n', stream_) == EOF) {
            fail();
        }
        return;
    }
    // A line is far shorter than the buffer: one drain makes room.
    if (!drain()) fail();
    std::memcpy(buf_.get(), text.data(), text.size());
    used_ = text.size();
    buf_[used_++] = '\n';
}

void Writer::flush() {
    errno = 0;
    if (fd_ >= 0) {
        if (!drain()) fail();
        return;
    }
    if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) fail();
}

void Writer::close() {
    errno = 0;
    if (fd_ >= 0) {
        bool failed = !drain();
        const int code = errno;
        const int fd = fd_;
        // Given up before anything can raise, so the destructor does not close the descriptor
        // again.
        fd_ = -1;
        buf_.reset();
        // The first failure keeps its errno: a failed drain is what gets reported, even if closing
        // fails too.
        if (::close(fd) != 0 && !failed) failed = true;
        else errno = code;
        if (failed) fail();
        if (!temporary_.empty()) {
            if (::rename(temporary_.c_str(), name_.c_str()) != 0) fail();
            temporary_.clear();
        }
        return;
    }
    if (!stream_) return;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail();
}

}  // namespace varnelix
