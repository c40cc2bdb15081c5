# SPDX-License-Identifier: MIT
# Reads s3gdump's listing and prints what the machine does, one event a
# line: the position after each move or zeroing in millimetres (axes that
# gpx sends as relative are added to the position it had), the feed rate
# of each move in mm/min, temperatures, the extruder motor, dwells.
# steps_per_mm comes from the command line (-v steps=100).
function mm(a) { return a in pos ? sprintf("%g", pos[a] / steps) : "?" }
function where() { return mm("X") " " mm("Y") " " mm("Z") }
# Until an absolute move or a zeroing, the machine's position is unknown,
# and so are the length and the feed rate of a move from there.
BEGIN { split("X Y Z", axes, " ") }
# The feed rate from the step rate of the axis that moves most: for command
# 155 (DDA rate, steps/s) gpx makes the path go at the feed rate, for 139
# (DDA, microseconds a step) the axis that moves most.  gpx rounds step
# rates to whole steps, so the rate is given to the nearest 10 mm/min.
function moved(rate, path,    d, dist, most, i, a, f) {
	dist = 0; most = 0
	for (i = 1; i <= 3; i++) {
		a = axes[i]
		if (!(a in was)) {
			printf "move %s\n", where()
			return
		}
		d = pos[a] - was[a]
		dist += d * d
		if (d < 0) d = -d
		if (d > most) most = d
	}
	dist = sqrt(dist) / steps
	if (most == 0) {
		printf "move %s (no motion)\n", where()
		return
	}
	f = path ? rate * dist / most * 60 : rate / steps * 60
	printf "move %s F%d\n", where(), int(f / 10 + 0.5) * 10
}
function target(    v, i) {
	match($0, /\(-?[0-9]+, -?[0-9]+, -?[0-9]+/)
	split(substr($0, RSTART + 1, RLENGTH - 1), v, ", ")
	delete was
	for (i = 1; i <= 3; i++) {
		if (axes[i] in pos)
			was[axes[i]] = pos[axes[i]]
		t[axes[i]] = v[i]
	}
}
/\(155\) Move to/ {
	target()
	rel = ""
	if (match($0, /DDA rate [0-9]+, [A-Z, ]+ relative/))
		rel = substr($0, RSTART, RLENGTH)
	sub(/DDA rate [0-9]+, /, "", rel)
	for (i = 1; i <= 3; i++) {
		a = axes[i]
		if (rel ~ ("(^|, )" a "(,|$| )")) {
			if (a in pos)
				pos[a] += t[a]
		} else
			pos[a] = t[a]
	}
	match($0, /DDA rate [0-9]+/)
	moved(substr($0, RSTART + 9, RLENGTH - 9), 1)
	next
}
/\(139\) Absolute move to/ {
	target()
	for (i = 1; i <= 3; i++)
		pos[axes[i]] = t[axes[i]]
	match($0, /with DDA [0-9]+/)
	moved(1e6 / substr($0, RSTART + 9, RLENGTH - 9), 0)
	next
}
/\(140\) Define position as/ {
	match($0, /\(-?[0-9]+, -?[0-9]+, -?[0-9]+/)
	split(substr($0, RSTART + 1, RLENGTH - 1), v, ", ")
	pos["X"] = v[1]; pos["Y"] = v[2]; pos["Z"] = v[3]
	printf "define %s\n", where()
	next
}
/Set target temperature to/ { match($0, /to -?[0-9]+ C/); print "temp " substr($0, RSTART + 3, RLENGTH - 5); next }
/Enable A stepper/ { print "motor on"; next }
/Disable A stepper/ { print "motor off"; next }
/Dwell for/ { match($0, /for [0-9]+ milli/); print "dwell " substr($0, RSTART + 4, RLENGTH - 10) "ms"; next }
/^[0-9]+: / { print "unexpected: " $0 }
