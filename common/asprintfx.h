/* SPDX-License-Identifier: MIT */
#ifndef ASPRINTFX_H
#define ASPRINTFX_H

/*
 * Formats into a new allocation of exactly the text's length plus the NUL.
 * The caller owns the result and releases it with free().  Returns NULL when
 * the storage cannot be had or the format cannot be applied, so that nothing
 * is ever formatted into missing storage.
 */
char *asprintfx(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
