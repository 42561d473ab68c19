#pragma once
// One protonation state per histidine, chosen after the sweep from the
// bonds each state allows: a ring nitrogen that carries a hydrogen donates
// and does not accept, one without accepts and does not donate. The sweep
// models both ring hydrogens and offers both nitrogens as acceptors; the
// records the chosen state forbids are then dropped.
#include "donors/input_hydrogens.hpp"
#include "structure/results.hpp"

namespace varnelix {

// The state a residue name states (HID, HSD, HIE, HSE, HIP, HSP), as the
// file's variant of HIS; false for a plain HIS.
bool statedHistidineState(std::string_view variant, HistidineState& state);

// Whether ring nitrogen i of s.protein carries a hydrogen in the state
// `histidines` chose for its residue; false in `known` where none was chosen
// (another atom, versions 1.0 and 1.1) or HIE only won a tie with HID, which
// either form would fit.
bool histidineNitrogenProtonated(const std::vector<HistidineChoice>& histidines, const AtomTable& p, int i,
                                 bool& known);

// Chooses the state of every histidine of s.protein and drops the records it
// forbids, from every list. A name or the file's own hydrogens fix a state;
// otherwise the state that allows the most bonds (distinct donor-acceptor
// atom pairs) wins, HIP only when it allows strictly more than both neutral
// states, and HIE on ties; with `byStrength`, by the summed strength of
// those bonds instead of their count. With `noneWithoutRingHydrogens`, a
// residue the file gives hydrogens but neither ring nitrogen one is `none`.
// Fills lists.histidines.
void chooseHistidineStates(const Structure& s, const InputHydrogens& fileHydrogens, bool noneWithoutRingHydrogens,
                           ResultLists& lists, bool byStrength = false);

}  // namespace varnelix
