#pragma once
// Where the bytes of an input file come from: a plain file, a gzip stream
// (inflated while read, a block at a time) or a buffer in memory, and which
// format they hold, told by their content alone.
#include <cstddef>
#include <memory>
#include <string>

namespace varnelix {

// A stream of bytes read in blocks. read() fills up to n bytes and returns
// how many; 0 only at the end. A failure (read error, corrupt or truncated
// gzip stream) raises Error naming the source.
class ByteSource {
public:
    explicit ByteSource(std::string name) : name_(std::move(name)) {}
    virtual ~ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    virtual std::size_t read(char* buf, std::size_t n) = 0;

    // The file name as given, for diagnostics.
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

enum class InputFormat { kPdb, kMmcif, kBinaryCif };

struct OpenedInput {
    std::unique_ptr<ByteSource> source;  // decompressed bytes, from the first byte
    InputFormat format = InputFormat::kPdb;
    bool compressed = false;             // the file was a gzip stream
    std::size_t sizeHint = 0;            // bytes of a plain regular file; 0 when not known
    std::string whyNot;                  // with no source: why the file could not be opened
};

// The size of the block read ahead to tell the format; it is handed out
// again by the first reads of the source.
inline constexpr std::size_t kSniffBytes = 64 * 1024;

// Opens a file and tells its format. The source is null when the file cannot
// be opened or is a directory (the caller prints its own message). A gzip
// stream that is corrupt right at its start, or a read error, raises Error:
// the first block is read here.
OpenedInput openInputFile(const std::string& path);

// The same over a memory buffer, which must outlive the source; gzip is
// detected alike.
OpenedInput openInputMemory(const void* data, std::size_t size, std::string name);

// The format of the first bytes of a (decompressed) stream: BinaryCIF for a
// MessagePack map naming "dataBlocks" or "encoder", mmCIF when the first
// token after blanks and '#' comments is data_ (in any letter case), else PDB.
InputFormat sniffFormat(const char* data, std::size_t size);

}  // namespace varnelix
