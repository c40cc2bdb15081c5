// The whole run, in-process: argument words are the input split at NULs.
// exit() comes back here through longjmp, standard output and standard
// error go to memory, and what the run allocated is released afterwards,
// since the tool itself keeps its list until the process ends.
#include <getopt.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

int pelmark_main(int argc, char *argv[]);

namespace
{
jmp_buf back;
int status;
bool tracking;
std::unordered_set<void *> *live;

const char paragraph[] = "Each option represents one or more machine control or configuration "
			 "messages.  Messages are output in the order that their corresponding "
			 "options were provided.  Repeated options will result in repeated "
			 "messages.\n";
} // namespace

extern "C" {
void *__real_malloc(size_t);
void __real_free(void *);
int __real_fclose(FILE *);

[[noreturn]] void __real_exit(int);

/* Only the tool's own exits come back; the fuzzer's end the process. */
[[noreturn]] void
__wrap_exit(int s)
{
	if (!tracking)
		__real_exit(s);
	tracking = false;
	status = s;
	longjmp(back, 1);
}

int
__wrap_fclose(FILE *f)
{
	if (tracking && f == stdout)
		return fflush(f) != 0 || ferror(f) ? EOF : 0;
	return __real_fclose(f);
}

void *
__wrap_malloc(size_t n)
{
	void *p = __real_malloc(n);
	if (tracking && p != nullptr) {
		tracking = false;
		live->insert(p);
		tracking = true;
	}
	return p;
}

void
__wrap_free(void *p)
{
	if (tracking && p != nullptr) {
		tracking = false;
		live->erase(p);
		tracking = true;
	}
	__real_free(p);
}
}

static bool
crlf_only(const std::string &s)
{
	for (size_t i = 0; i < s.size(); i++) {
		if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))
			return false;
		if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
			return false;
	}
	return s.empty() || s.back() == '\n';
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (live == nullptr)
		live = new std::unordered_set<void *>;
	std::vector<std::string> words(1, "pelmark");
	if (size > 0)
		words.emplace_back();
	for (size_t i = 0; i < size; i++) {
		if (data[i] == '\0')
			words.emplace_back();
		else
			words.back() += static_cast<char>(data[i]);
	}
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	char *out = nullptr, *err = nullptr;
	size_t outlen = 0, errlen = 0;
	FILE *saved_out = stdout, *saved_err = stderr;
	stdout = open_memstream(&out, &outlen);
	stderr = open_memstream(&err, &errlen);
	optind = 0;
	status = -1;

	tracking = true;
	if (setjmp(back) == 0)
		pelmark_main(static_cast<int>(words.size()), argv.data());
	tracking = false;

	fflush(stdout);
	fflush(stderr);
	std::string o(out, outlen), e(err, errlen);
	__real_fclose(stdout);
	__real_fclose(stderr);
	stdout = saved_out;
	stderr = saved_err;
	free(out);
	free(err);
	for (void *p : *live)
		__real_free(p);
	live->clear();

	bool help = o == paragraph && e.find("pelmark [h?imarspldetfz]*\n") != std::string::npos;
	if (status == 0) {
		bool gcode = o.rfind("G21\r\nG90\r\n", 0) == 0 && crlf_only(o) && e.empty();
		if (!gcode && !help)
			abort();
	} else if (status == 1) {
		/* A failed run writes no G-code: the help paragraph at most. */
		if (e.empty() || e.back() != '\n' || !(o.empty() || help))
			abort();
	} else {
		abort();
	}
	return 0;
}
