"""Writes PDB files as mmCIF through the gemmi library, for the tests that
hold both readers to one result.

    /usr/bin/python3 to_mmcif.py IN.pdb OUT.cif [IN.pdb OUT.cif ...]

Every output group is written, group_PDB included, so HETATM rows stay
apart; gemmi leaves out the author name columns where they equal the label
ones, which exercises the reader's fall-back to the label columns.
"""
import sys

import gemmi


def main(args):
    if len(args) % 2 != 0 or not args:
        sys.exit("usage: to_mmcif.py IN.pdb OUT.cif [IN.pdb OUT.cif ...]")
    groups = gemmi.MmcifOutputGroups(True)
    groups.group_pdb = True
    for source, target in zip(args[0::2], args[1::2]):
        structure = gemmi.read_structure(source)
        structure.make_mmcif_document(groups).write_file(target)


if __name__ == "__main__":
    main(sys.argv[1:])
