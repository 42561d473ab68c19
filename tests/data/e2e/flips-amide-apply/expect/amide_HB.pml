# varnelix: the hydrogen bonds of the coordinate file beside this script.
# Run it with: pymol <this file>. Atoms are chosen by their rank, their place in
# the coordinate file from 0 (in its model's block, a model a state), which
# PyMOL reads whatever the number of atoms.
python
import os
from pymol import cmd
cmd.load(os.path.join(os.path.dirname(os.path.abspath(__script__)), bytes.fromhex("616d6964655f48422e706462").decode("utf-8", "surrogateescape")), "varnelix")
python end
hide everything, varnelix
show cartoon, varnelix
set cartoon_ring_mode, 3
# --flips apply: 1 flip candidates are drawn and bonded turned 180 degrees (see the flips table).
show sticks, byres (varnelix and rank 7+27)
distance nonplanar_nucleic_1, varnelix and rank 25, varnelix and rank 7
distance nonplanar_nucleic_2, varnelix and rank 26, varnelix and rank 7
group nonplanar_nucleic, nonplanar_nucleic_*
set dash_color, 0xe69f00, nonplanar_nucleic_*
hide labels
orient varnelix
