#pragma once
// Who ran a structure, where and when: the report's header.
#include <string>

namespace varnelix {

struct HeaderIdentity {
    std::string login;  // empty when unknown
    std::string host;
    std::string date;   // "Www Mmm dd hh:mm:ss yyyy"
};
HeaderIdentity currentIdentity();

}  // namespace varnelix
