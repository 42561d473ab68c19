/*
 * Empties, sizes and refills the storage of the atom tables, column by column, so a column added
 * to AtomTable needs its line in clear, reserve and shrink alike. Structure::prepare readies a
 * structure for reading, with the three tables drawing on one arena.
 */
#include "structure/atoms.hpp"

#include <algorithm>

namespace varnelix {

void AtomTable::clear() {
    count = 0;
    pos.clear();
    res.clear();
    atom.clear();
    resName.clear();
    chainIndex.clear();
    chain.clear();
    model.clear();
    altLoc.clear();
    modified.clear();
    insertion.clear();
}

void AtomTable::reserve(std::size_t n) {
    pos.reserve(n);
    res.reserve(n);
    atom.reserve(n);
    resName.reserve(n);
    chainIndex.reserve(n);
    chain.reserve(n);
    model.reserve(n);
    altLoc.reserve(n);
    modified.reserve(n);
    insertion.reserve(n);
}

void AtomTable::shrink() {
    pos.shrink_to_fit();
    res.shrink_to_fit();
    atom.shrink_to_fit();
    resName.shrink_to_fit();
    chainIndex.shrink_to_fit();
    chain.shrink_to_fit();
    model.shrink_to_fit();
    altLoc.shrink_to_fit();
    modified.shrink_to_fit();
    insertion.shrink_to_fit();
}

void AtomTable::release(Arena* arena) {
    *this = AtomTable(arena);
}

void Structure::prepare(std::size_t atoms, std::size_t reserved) {
    clear();
    // The columns let go of their blocks before the arena under them is reset.
    protein.release(&arena);
    nucleic.release(&arena);
    water.release(&arena);
    // The default for reserved is the largest size_t, which becomes atoms here and leaves growth
    // at 0.
    reserved = std::min(atoms, reserved);
    // A column that grows past its reserve doubles, leaving its old blocks
    // behind in the arena: under four times its final count in all.
    const std::size_t growth = reserved < atoms ? 4 * atoms * AtomTable::kBytesPerAtom : 0;
    arena.reset(3 * (reserved * AtomTable::kBytesPerAtom + 16 * 64) + growth);
    protein.reserve(reserved);
    nucleic.reserve(reserved);
    water.reserve(reserved);
}

void Structure::clear() {
    protein.clear();
    nucleic.clear();
    water.clear();
    hydrogens.clear();
    records.clear();
    chains.clear();
    models.clear();
    // Entry 0 stays an empty name, since 0 in AtomTable::modified marks a standard residue; the
    // first modified name appended gets index 1.
    modifiedNames.assign(1, std::string());
    chainCount = 0;
    summary = ReadSummary{};
}

}  // namespace varnelix
