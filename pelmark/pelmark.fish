# SPDX-License-Identifier: MIT
# fish completion for pelmark: option letters, the words of -e, and axis
# letters for -z.

complete -c pelmark -f
complete -c pelmark -s s -x -d 'Movement speed (G1 F)'
complete -c pelmark -s p -x -d 'Rapid positioning (G0), x:y:z'
complete -c pelmark -s l -x -d 'Linear move (G1), x:y:z'
complete -c pelmark -s d -x -d 'Dwell (G4 P)'
complete -c pelmark -s i -d 'Units: inches (G20)'
complete -c pelmark -s m -d 'Units: millimetres (G21)'
complete -c pelmark -s a -d 'Absolute coordinates (G90)'
complete -c pelmark -s r -d 'Relative coordinates (G91)'
complete -c pelmark -s e -x -a 'on reverse off' -d 'Extruder motor state'
complete -c pelmark -s t -x -d 'Extrusion temperature, Celsius (M104 S)'
complete -c pelmark -s f -x -d 'Extrusion motor speed (M108 S)'
complete -c pelmark -s z -x -a 'x y z xy xz yz xyz' -d 'Zero the named axes'
complete -c pelmark -s h -d 'Show the help text'
