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
// Every word of the table is glibc's own, so none was mistyped or left
// out, and a number glibc does not name reads as glibc reads it.
TEST(WriteReason, GlibcAgrees)
{
	/* 0 is no error: a write that fails without one reads as EIO. */
	for (int err = -1; err < 4096; err++) {
		if (err == 0)
			continue;
		/* Copied at once: glibc frees the text of an unknown error at the next call. */
		std::string ours = write_reason(err);
		EXPECT_EQ(ours, std::string(strerror(err))) << err;
	}
}
#endif

#ifdef _WIN32
// Windows numbers the POSIX errors otherwise, and names a few that Linux
// makes one: each reads as its name does with glibc.
TEST(WriteReason, WindowsNames)
{
	EXPECT_STREQ(write_reason(ENOTSUP), "Operation not supported");
	EXPECT_STREQ(write_reason(EOPNOTSUPP), "Operation not supported");
	EXPECT_STREQ(write_reason(EWOULDBLOCK), "Resource temporarily unavailable");
	EXPECT_STREQ(write_reason(ETIMEDOUT), "Connection timed out");
	EXPECT_STREQ(write_reason(9999), "Unknown error 9999");
}
#endif

} // namespace
