#compdef pelmark
# SPDX-License-Identifier: MIT
# zsh completion for pelmark: option letters, which may be grouped (-iar),
# the words of -e, and axis letters for -z.

_arguments -s -S \
	'*-s+[movement speed (G1 F)]:speed' \
	'*-p+[rapid positioning (G0)]:coordinates x\:y\:z' \
	'*-l+[linear move (G1)]:coordinates x\:y\:z' \
	'*-d+[dwell (G4 P)]:time' \
	'*-i[units: inches (G20)]' \
	'*-m[units: millimetres (G21)]' \
	'*-a[absolute coordinates (G90)]' \
	'*-r[relative coordinates (G91)]' \
	'*-e+[extruder motor state]:state:(on reverse off)' \
	'*-t+[extrusion temperature, Celsius (M104 S)]:temperature' \
	'*-f+[extrusion motor speed (M108 S)]:speed' \
	'*-z+[zero the named axes]:axes:(x y z xy xz yz xyz)' \
	'(- *)-h[show the help text]' \
	'*: :_nothing'
