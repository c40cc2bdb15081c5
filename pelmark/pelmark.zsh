#compdef pelmark
# SPDX-License-Identifier: MIT
# zsh completion for pelmark: option letters, the words of -e, and axis
# letters for -z, with the words before the cursor read as the tool's
# parser reads them: an option that takes an argument, alone or at the end
# of a group such as -ie, takes the next word whatever it is, "--" ends the
# options, and so does the first operand where POSIXLY_CORRECT is set.

local want= w
local -a opts
opts=(
	'-s:movement speed (G1 F)'
	'-p:rapid positioning (G0), x\:y\:z'
	'-l:linear move (G1), x\:y\:z'
	'-d:dwell (G4 P)'
	'-i:units: inches (G20)'
	'-m:units: millimetres (G21)'
	'-a:absolute coordinates (G90)'
	'-r:relative coordinates (G91)'
	'-e:extruder motor state'
	'-t:extrusion temperature, Celsius (M104 S)'
	'-f:extrusion motor speed (M108 S)'
	'-z:zero the named axes'
	'-h:show the help text'
)
for w in "${(@)words[2,CURRENT-1]}"; do
	if [[ -n $want ]]; then
		want=
	elif [[ $w == -- ]]; then
		return 1
	elif [[ -n ${POSIXLY_CORRECT+set} && $w != -?* ]]; then
		return 1
	elif [[ $w =~ '^-[imarh]*([spldetfz])$' ]]; then
		want=$match[1]
	fi
done
case $want in
e) compadd -- on reverse off ;;
z) compadd -- x y z xy xz yz xyz ;;
'') _describe -t options option opts ;;
*) return 1 ;;
esac
