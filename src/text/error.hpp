#pragma once
// The one error type of the program: thrown where input or output fails,
// caught once by the run driver, which prints it and exits with its status.
// A message names the file, line or argument but not the program: whoever
// prints it puts the program's name before it (withProgramName), and a
// batch shows it bare beside the structure's name.
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnelix {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,  // input that cannot be read, output that cannot be written
    kExitUsage = 2,    // a command line that cannot be run
};

// What failed, which decides how a caller answers it: the exit status, the
// Python exception.
enum class ErrorKind {
    kUsage,      // a command line or setting that cannot be run
    kInput,      // an input that cannot be read as a structure
    kFile,       // a file or folder that cannot be opened, read or written
    kResources,  // memory or a thread the system does not give
    kStopped,    // a stop signal: the driver exits as the signal asks
};

constexpr int exitStatus(ErrorKind kind) { return kind == ErrorKind::kUsage ? kExitUsage : kExitFailure; }

inline std::string withProgramName(std::string_view message) {
    return std::string("varnelix: ").append(message);
}

class Error : public std::runtime_error {
public:
    Error(const std::string& message, ErrorKind kind) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }
    int status() const { return exitStatus(kind_); }
    // The line the program prints for it.
    std::string printed() const { return withProgramName(what()); }

private:
    ErrorKind kind_;
};

}  // namespace varnelix
