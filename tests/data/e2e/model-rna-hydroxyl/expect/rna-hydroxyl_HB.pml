# varnelix: the hydrogen bonds of the coordinate file beside this script.
# Run it with: pymol <this file>. Atoms are chosen by their rank, their place in
# the coordinate file from 0 (in its model's block, a model a state), which
# PyMOL reads whatever the number of atoms.
python
import os
from pymol import cmd
cmd.load(os.path.join(os.path.dirname(os.path.abspath(__script__)), bytes.fromhex("726e612d687964726f78796c5f48422e706462").decode("utf-8", "surrogateescape")), "varnelix")
python end
hide everything, varnelix
show cartoon, varnelix
set cartoon_ring_mode, 3
show sticks, byres (varnelix and rank 1+6+10)
distance rotatable_protein_1, varnelix and rank 5, varnelix and rank 10
group rotatable_protein, rotatable_protein_*
set dash_color, 0x009e73, rotatable_protein_*
distance rotatable_nucleic_1, varnelix and rank 9, varnelix and rank 1
group rotatable_nucleic, rotatable_nucleic_*
set dash_color, 0xcc79a7, rotatable_nucleic_*
hide labels
orient varnelix
