/* SPDX-License-Identifier: MIT */
#ifndef PELMARK_H
#define PELMARK_H

#include <stddef.h>

/* One message: a line of G-code without its line end. */
struct gcode_node {
	const char *text; /* not owned: fixed texts are shared by nodes */
	gcode_node *next;
};

/*
 * The options (help.cpp): their letters as getopt takes them, and the same
 * with a '+' in front, for a parser told to stop at the first operand
 * (options.cpp); and a row of the help for each.
 */
extern const char options[];
extern const char *const optstring;

/* Message list (list.cpp). */
gcode_node *gcode(const char *text);
void gcode_append(gcode_node **tail, const char *text);

/* Help text (help.cpp). */
struct help_row {
	const char *letter;
	const char *arg; /* NULL for an option without an argument */
	const char *desc;
};
extern const help_row help_table[];
void usage(const char *name);
void help(const char *name);

/* Option handlers: each appends its messages at *tail or ends the run. */
int isnum(const char *s);
void speed(const char *arg, gcode_node **tail);
void dwell(const char *arg, gcode_node **tail);
void temperature(const char *arg, gcode_node **tail);
void flowrate(const char *arg, gcode_node **tail);

char *decodeCoords(const char *text);
void rapid(const char *arg, gcode_node **tail);
void linear(const char *arg, gcode_node **tail);

void extrude(const char *arg, gcode_node **tail);
void zero(const char *arg, gcode_node **tail);

/* Diagnostics (diag.cpp). */
enum diag {
	DIAG_SPEED,
	DIAG_DWELL,
	DIAG_TEMPERATURE,
	DIAG_FLOWRATE,
	DIAG_COORDS,
	DIAG_RAPID,
	DIAG_LINEAR,
	DIAG_EXTRUDE,
	DIAG_ZERO,
	DIAG_NOMEM,
	DIAG_COUNT
};
[[noreturn]] void die(diag d);
char *need(char *p);
void write_failed(int err);        /* standard output could not be written, for reason err */
const char *write_reason(int err); /* the text for err, the same on every system */

/*
 * Standard output and standard error (output.cpp): gathered into blocks of
 * the tool's own, and written whole or up to a stream's first failed
 * write, never past it.  out_line adds the line end.  out_send writes what
 * is gathered now, as a terminal's stream would at a line end; a failure
 * is kept for out_flush.  out_flush ends the output and is the last call
 * of a run, made once: it sends what is left, closes descriptor 1 and
 * returns 0 or the errno of the write that failed, leaving the output as
 * new for a test that runs the tool again in-process.  The err_ calls do
 * the same for standard error, which is sent after each whole line or
 * piece of the help, and never closed.
 */
void out_text(const char *text);
void out_line(const char *text);
void out_send(void);
int out_flush(void);
void err_text(const char *text);
void err_send(void);
int err_flush(void);

#endif
