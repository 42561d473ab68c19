/*
 * Gathers the login, host and local time for the report's header from the system, each left empty
 * when its lookup fails.
 */
#include "library/identity.hpp"

#include <pwd.h>
#include <unistd.h>

#include <ctime>

namespace varnelix {

namespace {

std::string loginName() {
    char buf[256];
    if (getlogin_r(buf, sizeof buf) == 0) return buf;
    // getlogin_r can fail without a controlling terminal; the effective user's entry then serves.
    if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return {};
}

std::string hostName() {
    char buf[256];
    if (gethostname(buf, sizeof buf) != 0) return {};
    // A name cut to fit may come back unterminated.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string dateText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char buf[64];
    if (!localtime_r(&now, &local) || std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &local) == 0) {
        return {};
    }
    return buf;
}

}  // namespace

HeaderIdentity currentIdentity() { return {loginName(), hostName(), dateText()}; }

}  // namespace varnelix
