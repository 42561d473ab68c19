#include "library/signals.hpp"

#include <atomic>
#include <string>

#include "text/error.hpp"

namespace varnelix {

namespace {

std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

}  // namespace

StopSignals::StopSignals() {
    firstSignal.store(0);
    for (int k = 0; k < 4; ++k) {
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // A second Ctrl-C, SIGTERM or SIGHUP stops at once; a broken pipe
        // only ever makes writes fail.
        action.sa_flags = kSignals[k] == SIGPIPE ? 0 : SA_RESETHAND;
        if (sigaction(kSignals[k], nullptr, &previous_[k]) != 0) continue;
        // A signal ignored by whoever started varnelix (a shell's background
        // job, nohup) stays ignored.
        if (previous_[k].sa_handler == SIG_IGN) continue;
        caught_[k] = sigaction(kSignals[k], &action, nullptr) == 0;
    }
}

StopSignals::~StopSignals() {
    for (int k = 0; k < 4; ++k)
        if (caught_[k]) sigaction(kSignals[k], &previous_[k], nullptr);
}

int stopSignal() { return firstSignal.load(); }

void stopIfSignalled(const char* what) {
    const int signal = stopSignal();
    if (signal == 0) return;
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGPIPE";
    throw Error(std::string(what) + ": stopped by " + name, ErrorKind::kStopped);
}

}  // namespace varnelix
