/* SPDX-License-Identifier: MIT */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pelmark.h"

namespace
{

// The reasons a failed write gives are glibc's words wherever the tool was
// built, musl and Windows included, whose own words differ.
TEST(WriteReason, SameWordsEverywhere)
{
	const struct {
		int err;
		const char *text;
	} cases[] = {
		{EIO, "Input/output error"},    /* musl: "I/O error" */
		{EMSGSIZE, "Message too long"}, /* musl: "Message too large" */
		{ENOSPC, "No space left on device"},
		{EPIPE, "Broken pipe"},
		{EBADF, "Bad file descriptor"},
		{EFBIG, "File too large"},
		{ECONNRESET, "Connection reset by peer"},
		{ENOTCONN,
		 "Transport endpoint is not connected"}, /* musl: "Socket not connected" */
		{EROFS, "Read-only file system"},
		{ETIMEDOUT, "Connection timed out"}, /* musl: "Operation timed out" */
	};
	for (const auto &c : cases)
		EXPECT_STREQ(write_reason(c.err), c.text) << c.err;
}

#ifdef __GLIBC__
// Every word of the table is glibc's own, so none was mistyped; an error
// outside the table keeps the C library's text.
TEST(WriteReason, GlibcAgrees)
{
	/* Copied at once: glibc frees the text of an unknown error at the next call. */
	for (int err = 1; err < 140; err++) {
		std::string ours = write_reason(err);
		EXPECT_EQ(ours, std::string(strerror(err))) << err;
	}
}
#endif

} // namespace
