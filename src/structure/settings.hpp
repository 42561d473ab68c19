#pragma once

namespace varnelix {

struct Settings {
    float maxHydrogenAcceptor = 3.0f;  // hydrogen-acceptor distance, upper (-HB)
    float maxDonorAcceptor = 3.5f;     // donor-acceptor heavy-atom distance, upper (-NH)
    float minAngle = 90.0f;            // donor-hydrogen-acceptor angle, strictly above (-HA)
    bool proteinProtein = false;       // protein acceptors of other chains (-PP)
};

}  // namespace varnelix
