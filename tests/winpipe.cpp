/* SPDX-License-Identifier: MIT */
// winpipe LIMIT[:AWAY] TOOL [WORD...]: runs TOOL with its standard output a pipe
// of 4 KiB in PIPE_NOWAIT mode, in which a write to a full pipe succeeds
// and takes nothing, as a parent such as Python's os.set_blocking(fd, False)
// leaves it.  A slow reader takes 512 bytes a millisecond and passes them
// on to this program's standard output; it stays away for AWAY ms before
// its first read, and with LIMIT other than "all" it goes away for good
// after that many bytes.  The exit status is the tool's.
#include <windows.h>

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
	DWORD away = *end == ':' ? strtoul(end + 1, nullptr, 10) : 0;
	std::string name = "\\\\.\\pipe\\pelmark-" + std::to_string(GetCurrentProcessId());
	HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
					 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
	SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
	HANDLE client = CreateFileA(name.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0,
				    &inherit, OPEN_EXISTING, 0, nullptr);
	DWORD mode = PIPE_NOWAIT;
	HANDLE err;
	if (server == INVALID_HANDLE_VALUE || client == INVALID_HANDLE_VALUE ||
	    !SetNamedPipeHandleState(client, &mode, nullptr, nullptr) ||
	    !DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE),
			     GetCurrentProcess(), &err, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
		fprintf(stderr, "winpipe: no pipe (%lu)\n", GetLastError());
		return 2;
	}

	/* The tests' words hold no quote, backslash or blank that needs escaping. */
	std::string line = std::string("\"") + argv[2] + "\"";
	for (int i = 3; i < argc; i++)
		line += std::string(" \"") + argv[i] + "\"";
	STARTUPINFOA si = {};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	si.hStdOutput = client;
	si.hStdError = err;
	PROCESS_INFORMATION pi;
	if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
			    &pi)) {
		fprintf(stderr, "winpipe: cannot run %s (%lu)\n", argv[2], GetLastError());
		return 2;
	}
	CloseHandle(client);
	CloseHandle(err);

	Sleep(away);
	HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
	char buf[512];
	DWORD n, w;
	for (unsigned long got = 0; got < limit; got += n) {
		DWORD want =
			limit - got < sizeof buf ? static_cast<DWORD>(limit - got) : sizeof buf;
		if (!ReadFile(server, buf, want, &n, nullptr) || n == 0)
			break;
		if (!WriteFile(out, buf, n, &w, nullptr) || w != n)
			return 2;
		Sleep(1);
	}
	CloseHandle(server);
	WaitForSingleObject(pi.hProcess, INFINITE);
	DWORD code = 2;
	GetExitCodeProcess(pi.hProcess, &code);
	return static_cast<int>(code);
}
