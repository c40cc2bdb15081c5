/* SPDX-License-Identifier: MIT */
// winpipe LIMIT[:AWAY[:FLAGS]] TOOL [WORD...]: runs TOOL with its standard
// output a pipe of 4 KiB in PIPE_NOWAIT mode, in which a write to a full
// pipe succeeds and takes nothing, as a parent such as Python's
// os.set_blocking(fd, False) leaves it.  A slow reader takes 512 bytes a
// millisecond and passes them on to this program's standard output; it
// stays away for AWAY ms before its first read, and with LIMIT other than
// "all" it goes away for good after that many bytes.  FLAGS: "o" hands
// the tool the server end of an outbound pipe, which may not read its own
// state, instead of a client end that may; "f" makes the reader, once
// back, read as fast as it can, and "t" then tells on standard error, at
// the end, how long the tool took to write again once the reader was back;
// "n" starts the tool with no standard output at all, and no pipe; "a"
// names the tool in its command line by the word after TOOL, which is then
// its argv[0] and not one of its words.
// The exit status is the tool's.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int
main(int argc, char *argv[])
{
	if (argc < 3) {
		fputs("usage: winpipe LIMIT[:AWAY] TOOL [WORD...]\n", stderr);
		return 2;
	}
	char *end;
	unsigned long limit = strtoul(argv[1], &end, 10);
	if (strncmp(argv[1], "all", 3) == 0) {
		limit = ~0ul;
		end = argv[1] + 3;
	}
	DWORD away = *end == ':' ? strtoul(end + 1, &end, 10) : 0;
	std::string flags = *end == ':' ? end + 1 : "";
	bool outbound = flags.find('o') != std::string::npos;
	bool tell = flags.find('t') != std::string::npos;
	bool fast = flags.find('f') != std::string::npos;
	bool none = flags.find('n') != std::string::npos;
	bool named = flags.find('a') != std::string::npos && argc > 3;
	std::string name = "\\\\.\\pipe\\pelmark-" + std::to_string(GetCurrentProcessId());
	SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
	/* reader: this program's end; writer: the tool's. */
	HANDLE reader, writer;
	DWORD mode = PIPE_NOWAIT;
	if (outbound) {
		writer = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND,
					  PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, &inherit);
		reader = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
				     nullptr);
	} else {
		reader = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
					  PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
		writer = CreateFileA(name.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0,
				     &inherit, OPEN_EXISTING, 0, nullptr);
	}
	HANDLE err;
	if (reader == INVALID_HANDLE_VALUE || writer == INVALID_HANDLE_VALUE ||
	    (!outbound && !SetNamedPipeHandleState(writer, &mode, nullptr, nullptr)) ||
	    !DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE),
			     GetCurrentProcess(), &err, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
		fprintf(stderr, "winpipe: no pipe (%lu)\n", GetLastError());
		return 2;
	}

	/* The tests' words hold no quote, backslash or blank that needs escaping. */
	std::string line = std::string("\"") + argv[named ? 3 : 2] + "\"";
	for (int i = named ? 4 : 3; i < argc; i++)
		line += std::string(" \"") + argv[i] + "\"";
	STARTUPINFOA si = {};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	si.hStdOutput = none ? INVALID_HANDLE_VALUE : writer;
	si.hStdError = err;
	PROCESS_INFORMATION pi;
	if (!CreateProcessA(named ? argv[2] : nullptr, line.data(), nullptr, nullptr, TRUE, 0,
			    nullptr, nullptr, &si, &pi)) {
		fprintf(stderr, "winpipe: cannot run %s (%lu)\n", argv[2], GetLastError());
		return 2;
	}
	CloseHandle(writer);
	CloseHandle(err);

	Sleep(away);
	HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
	static char buf[65536];
	DWORD chunk = fast ? sizeof buf : 512;
	DWORD n, w;
	/* A fast reader's first read takes what the full pipe held; its
	 * second waits for the tool. */
	using clock = std::chrono::steady_clock;
	clock::time_point back = clock::now(), served = back;
	unsigned reads = 0;
	for (unsigned long got = 0; got < limit; got += n) {
		DWORD want = limit - got < chunk ? static_cast<DWORD>(limit - got) : chunk;
		if (!ReadFile(reader, buf, want, &n, nullptr) || n == 0)
			break;
		if (++reads == 2)
			served = clock::now();
		if (!WriteFile(out, buf, n, &w, nullptr) || w != n)
			return 2;
		if (!fast)
			Sleep(1);
	}
	CloseHandle(reader);
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD code = 2;
	GetExitCodeProcess(pi.hProcess, &code);
	if (tell)
		fprintf(stderr, "winpipe: served %lld ms after the reader came back\n",
			static_cast<long long>(
				std::chrono::duration_cast<std::chrono::milliseconds>(served - back)
					.count()));
	return static_cast<int>(code);
}
