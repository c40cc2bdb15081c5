/* SPDX-License-Identifier: MIT */
// In-process costs of the pieces a run is made of.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "asprintfx.h"
#include "pelmark.h"

static void
BM_isnum(benchmark::State &state)
{
	std::string s(static_cast<size_t>(state.range(0)), '7');
	s[s.size() / 2] = '.';
	for (auto _ : state)
		benchmark::DoNotOptimize(isnum(s.c_str()));
	state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_isnum)->Arg(4)->Arg(4096)->Arg(128 << 10);

static void
BM_decodeCoords(benchmark::State &state)
{
	std::string f(static_cast<size_t>(state.range(0)), '5');
	std::string text = f + ":" + f + ":" + f;
	for (auto _ : state) {
		char *r = decodeCoords(text.c_str());
		benchmark::DoNotOptimize(r);
		free(r);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_decodeCoords)->Arg(1)->Arg(1000)->Arg(40000);

static void
BM_asprintfx(benchmark::State &state)
{
	for (auto _ : state) {
		char *r = asprintfx("G92 %s%s%s", "X0 ", "Y0 ", "Z0");
		benchmark::DoNotOptimize(r);
		free(r);
	}
}
BENCHMARK(BM_asprintfx);

static void
BM_append(benchmark::State &state)
{
	// The nodes are kept, as in the tool; the run is bounded by the count.
	gcode_node *tail = gcode("G21");
	for (auto _ : state)
		gcode_append(&tail, "G20");
	benchmark::DoNotOptimize(tail);
}
BENCHMARK(BM_append)->Iterations(1 << 20);

BENCHMARK_MAIN();
