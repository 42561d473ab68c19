#pragma once
// Every atom record of the input as read (ATOM and HETATM of every residue,
// water, ligand and ion, of every model), kept only for the protonated
// structure (ReadOptions::allRecords): a run without it keeps none. The
// text of each field stays as the file gives it, so that what is written
// again is what was read; the records outlive the model-by-model tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/kernel.hpp"

namespace varnelix {

enum class RecordField : unsigned char {
    kName,         // PDB input: columns 13-16 as they stand; mmCIF: the atom name
    kAltLoc,
    kResidue,
    kChain,        // the author's chain
    kNumber,       // the author's residue number, as text
    kInsertion,
    kX, kY, kZ,
    kOccupancy,
    kBFactor,
    kElement,
    kCharge,       // PDB: columns 79-80 ("2+"); mmCIF: pdbx_formal_charge
    kLabelChain,   // mmCIF label_asym_id, label_seq_id and label_entity_id; empty from PDB
    kLabelNumber,
    kEntity,
};
inline constexpr std::size_t kRecordFields = static_cast<std::size_t>(RecordField::kEntity) + 1;

// What became of a record in the atom tables of the step that read it.
enum class RecordTable : unsigned char { kNone, kProtein, kNucleic };

struct AtomRecord {
    std::size_t text = 0;  // its fields' start in AtomRecords::text, one after the other
    std::array<std::uint8_t, kRecordFields> length{};
    Vec3 pos;              // as read; a turned flip's once the analysis applied it
    int model = 1;         // the model number as the file gives it
    int atom = -1;         // its index in the table of `table`, while that step's tables hold it
    RecordTable table = RecordTable::kNone;
    bool hetero = false;   // HETATM
    bool hydrogen = false;
    bool residueHydrogen = false;  // a hydrogen of a protein or nucleic-acid residue that the run read
    bool moved = false;    // `pos` is no longer the file's text
};

// A modelled hydrogen written after the atoms of its donor's residue.
struct AddedHydrogen {
    std::size_t donor = 0;  // the donor's record
    char name[4];           // columns 13-16
    Vec3 pos;
    unsigned char kind = 0; // the donor group (chemistry's DonorGroup)
};

struct AtomRecords {
    bool pdbColumns = false;  // read from the PDB format: names stand in their columns
    std::vector<AtomRecord> records;
    std::string text;
    std::size_t stepStart = 0;  // the first record of the tables' current step
    // Filled after each step's analysis, in the order of their donors' records.
    std::vector<AddedHydrogen> added;
    // Why the structure does not fit the PDB format; empty when it does.
    std::string pdbMisfit;

    std::size_t count() const { return records.size(); }
    std::string_view field(const AtomRecord& r, RecordField f) const {
        std::size_t at = r.text;
        const std::size_t n = static_cast<std::size_t>(f);
        for (std::size_t k = 0; k < n; ++k) at += r.length[k];
        return std::string_view(text).substr(at, r.length[n]);
    }
    void clear() {
        records.clear();
        text.clear();
        added.clear();
        pdbMisfit.clear();
        stepStart = 0;
    }
};

}  // namespace varnelix
