#pragma once
// The one error type of the program: thrown where input or output fails,
// caught once by the run driver, which prints it and exits with its status.
#include <stdexcept>
#include <string>

namespace varnelix {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,  // input that cannot be read, output that cannot be written
    kExitUsage = 2,    // a command line that cannot be run
};

class Error : public std::runtime_error {
public:
    Error(const std::string& message, int status = kExitFailure)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace varnelix
