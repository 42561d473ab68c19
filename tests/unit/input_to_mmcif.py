"""Writes a PDB file as mmCIF with gemmi, for the input tests and the
benchmark: input_to_mmcif.py IN.pdb OUT.cif [COPIES]

With COPIES > 1 the model is repeated that many times with new chain names
(the first copy keeps the original ones), for a large input.
"""
import sys

import gemmi


def chain_names():
    pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    for first in pool:
        for second in pool:
            yield first + second


def main():
    source, target = sys.argv[1], sys.argv[2]
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    st = gemmi.read_structure(source)
    if copies > 1:
        model = st[0]
        originals = [chain.clone() for chain in model]
        names = chain_names()
        for _ in range(copies - 1):
            for chain in originals:
                copy = chain.clone()
                copy.name = next(names)
                model.add_chain(copy)
    st.setup_entities()
    groups = gemmi.MmcifOutputGroups(True)
    groups.group_pdb = True
    st.make_mmcif_document(groups).write_file(target)


if __name__ == "__main__":
    main()
