#pragma once

namespace varnelix {

struct Settings {
    float hbcut = 3.0f;  // hydrogen-acceptor distance, upper (-HB)
    float nhcut = 3.5f;  // donor-acceptor heavy-atom distance, upper (-NH)
    float hacut = 90.0f; // donor-hydrogen-acceptor angle, strictly above (-HA)
    bool ipp = false;    // protein acceptors of other chains (-PP)
};

}  // namespace varnelix
