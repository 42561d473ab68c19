#pragma once
// The signals that stop a run as Ctrl-C does: SIGINT, SIGTERM, SIGHUP and
// SIGPIPE (a reader of standard output that went away). While a StopSignals
// stands they are caught, unless whoever started varnelix ignores them; a
// run looks between its stages and stops, leaving no output half-written,
// and ends with 128 plus the signal's number, as shells expect.
#include <csignal>

namespace varnelix {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();  // gives the signals back to what they did before
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction previous_[4];
    bool caught_[4] = {false, false, false, false};
};

// The first stop signal that came while a StopSignals stood; 0 for none.
int stopSignal();
// The exit status for it: 128 and its number.
inline int stopStatus(int signal) { return 128 + signal; }
// Raises Error with that status when a stop signal came.
void stopIfSignalled(const char* what);

}  // namespace varnelix
