# SPDX-License-Identifier: MIT
# fish completion for pelmark: option letters, the words of -e, and axis
# letters for -z, with the words before the cursor read as the tool's
# parser reads them: an option that takes an argument, alone or at the end
# of a group such as -ie, takes the next word whatever it is, "--" ends the
# options, and so does the first operand where POSIXLY_CORRECT is set.  fish
# is told of no option at all, only of words to offer, so that its own
# reading (of "--", say) never stands in for the parser's.

# The letter whose argument the word at the cursor is, "--" after the end
# of the options, or nothing.
function __pelmark_want
	set -l want
	for w in (commandline -opc)[2..-1]
		if test -n "$want"
			set want
		else if test "$w" = --; or begin
				set -q POSIXLY_CORRECT; and not string match -q -- '-?*' $w
			end
			echo -- --
			return
		else if set -l m (string match -r -- '^-[imarh]*([spldetfz])$' $w)
			set want $m[2]
		end
	end
	echo -- $want
end

complete -c pelmark -f
complete -c pelmark -n 'test "$(__pelmark_want)" = e' -a 'on reverse off' -d 'Extruder motor state'
complete -c pelmark -n 'test "$(__pelmark_want)" = z' -a 'x y z xy xz yz xyz' -d 'Axes to zero'
set -l opts \
	's:Movement speed (G1 F)' \
	'p:Rapid positioning (G0), x:y:z' \
	'l:Linear move (G1), x:y:z' \
	'd:Dwell (G4 P)' \
	'i:Units: inches (G20)' \
	'm:Units: millimetres (G21)' \
	'a:Absolute coordinates (G90)' \
	'r:Relative coordinates (G91)' \
	'e:Extruder motor state' \
	't:Extrusion temperature, Celsius (M104 S)' \
	'f:Extrusion motor speed (M108 S)' \
	'z:Zero the named axes' \
	'h:Show the help text'
for o in $opts
	set -l p (string split -m1 : -- $o)
	complete -c pelmark -n 'test -z "$(__pelmark_want)"' -a -$p[1] -d $p[2]
end
