/* SPDX-License-Identifier: MIT */
#include <strings.h>

#include "asprintfx.h"
#include "pelmark.h"

static const char motor_on[] = "M101";
static const char motor_reverse[] = "M102";
static const char motor_off[] = "M103";

void
extrude(const char *arg, gcode_node **tail)
{
	if (strcasecmp(arg, "on") == 0)
		gcode_append(tail, motor_on);
	else if (strcasecmp(arg, "reverse") == 0)
		gcode_append(tail, motor_reverse);
	else if (strcasecmp(arg, "off") == 0)
		gcode_append(tail, motor_off);
	else
		die(DIAG_EXTRUDE);
}

/*
 * Drives each named axis against its end stop at -999, then declares that
 * place zero.  Z's words carry no trailing blank, X's and Y's do.
 */
void
zero(const char *arg, gcode_node **tail)
{
	static unsigned char dox, doy, doz;

	dox = doy = doz = 0;
	for (; *arg != '\0'; arg++) {
		switch (*arg) {
		case 'x':
		case 'X':
			dox = 1;
			break;
		case 'y':
		case 'Y':
			doy = 1;
			break;
		case 'z':
		case 'Z':
			doz = 1;
			break;
		default:
			break;
		}
	}
	if (!dox && !doy && !doz)
		die(DIAG_ZERO);
	gcode_append(tail, need(asprintfx("G1 %s%s%s", dox ? "X-999 " : "", doy ? "Y-999 " : "",
					  doz ? "Z-999" : "")));
	gcode_append(tail, need(asprintfx("G92 %s%s%s", dox ? "X0 " : "", doy ? "Y0 " : "",
					  doz ? "Z0" : "")));
}
