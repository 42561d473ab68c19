#!/usr/bin/python3
"""Builds tests/data/modified/: 3CRO with one cytosine made 5-methylcytosine
(5CM, chain A 14) and one methionine made selenomethionine (MSE, chain L -1),
each declared by a MODRES record, as HETATM records; and the same in mmCIF,
its _pdbx_struct_mod_residue table after the atoms (read by a second pass).

    /usr/bin/python3 make_modified_fixtures.py
"""
import os
import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
OUT = os.path.join(DATA, "modified")
MODIFIED = {("A", "  14 "): (" DC", "5CM"), ("L", "  -1 "): ("MET", "MSE")}


def modified_pdb():
    lines = open(os.path.join(DATA, "complexes", "3CRO.pdb")).read().splitlines(True)
    out = []
    for line in lines:
        if line.startswith("ATOM"):
            key = (line[21], line[22:27])
            if key in MODIFIED and line[17:20] == MODIFIED[key][0]:
                line = "HETATM" + line[6:17] + MODIFIED[key][1] + line[20:]
        out.append(line)
    modres = ["MODRES 3CRO 5CM A   14   DC  5-METHYL-2'-DEOXY-CYTIDINE-5'-MONOPHOSPHATE       \n",
              "MODRES 3CRO MSE L   -1  MET  SELENOMETHIONINE                                    \n"]
    at = next(k for k, l in enumerate(out) if l.startswith(("ATOM", "HETATM", "MODEL")))
    return "".join(out[:at] + modres + out[at:])


def main():
    os.makedirs(OUT, exist_ok=True)
    pdb = modified_pdb()
    with open(os.path.join(OUT, "3CRO_modified.pdb"), "w") as f:
        f.write(pdb)
    st = gemmi.read_pdb_string(pdb)
    groups = gemmi.MmcifOutputGroups(True)
    groups.group_pdb = True
    doc = st.make_mmcif_document(groups)
    block = doc.sole_block()
    # The declarations after the atoms, where a streaming reader meets them late.
    block.find_mmcif_category("_pdbx_struct_mod_residue").erase()
    loop = block.init_loop("_pdbx_struct_mod_residue.", ["id", "auth_comp_id", "auth_asym_id", "auth_seq_id",
                                                         "PDB_ins_code", "parent_comp_id"])
    loop.add_row(["1", "5CM", "A", "14", "?", "DC"])
    loop.add_row(["2", "MSE", "L", "-1", "?", "MET"])
    doc.write_file(os.path.join(OUT, "3CRO_modified.cif"))


if __name__ == "__main__":
    main()
