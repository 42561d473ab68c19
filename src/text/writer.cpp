// Text streams written line by line; every failed write raises Error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/error.hpp"
#include "text/format.hpp"

namespace varnelix {

Writer::Writer(int fd, std::FILE* stream, std::string name)
    : fd_(fd), stream_(stream), name_(std::move(name)) {
    if (fd_ >= 0) buf_.reset(new char[kBufferSize]);
}

Writer::Writer(Writer&& other) noexcept
    : fd_(other.fd_), stream_(other.stream_), buf_(std::move(other.buf_)), used_(other.used_),
      name_(std::move(other.name_)) {
    other.fd_ = -1;
    other.stream_ = nullptr;
    other.used_ = 0;
}

Writer::~Writer() {
    if (fd_ >= 0) {
        const int saved = errno;
        drain();
        ::close(fd_);
        errno = saved;
    }
}

Writer Writer::create(const std::string& path) {
    // The modes fopen(path, "w") would use.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw Error("varnelix: cannot create '" + path + "': " + std::strerror(errno));
    }
    return Writer(fd, nullptr, path);
}

Writer Writer::standardOutput() { return Writer(-1, stdout, "standard output"); }

void Writer::fail() const {
    int code = errno;
    throw Error("varnelix: cannot write '" + name_ + "': " +
                (code ? std::strerror(code) : "write error"));
}

void Writer::tooLong() const {
    throw Error("varnelix: cannot write '" + name_ + "': a line is longer than " +
                std::to_string(Line::kCapacity) + " characters");
}

bool Writer::drain() {
    std::size_t done = 0;
    while (done < used_) {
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

void Writer::close() {
    errno = 0;
    if (fd_ >= 0) {
        bool failed = !drain();
        const int code = errno;
        const int fd = fd_;
        fd_ = -1;
        buf_.reset();
        if (::close(fd) != 0 && !failed) failed = true;
        else errno = code;
        if (failed) fail();
        return;
    }
    if (!stream_) return;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail();
}

}  // namespace varnelix
