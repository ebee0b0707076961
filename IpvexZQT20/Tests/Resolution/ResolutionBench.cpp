// Full A4 pages through the resolution converter and the tone step: the per-line work is
// table walks and look-ups, so a page should take milliseconds, not seconds.
#include <benchmark/benchmark.h>

#include "ConvertPages.h"
#include "Pipeline/CNormalFilter.h"
#include "Tone/CGRC.h"

using namespace Kdi::Ipvex;
using namespace restest;

namespace {

// An A4 page at `res` dots per inch.
CImg a4(int32_t res, int32_t spp) {
    // The sides are in thousandths of an inch and the fraction of a pixel is dropped: 300 dots per
    // inch gives 2480 x 3507.
    return makePage(8268 * res / 1000, 11693 * res / 1000, spp, res, res,
                    [](int x, int y, int c) { return x * 3 + y * 5 + c * 70; });
}

void convert(benchmark::State& state, int32_t inRes, int32_t outX, int32_t outY, int32_t spp) {
    const CImg source = a4(inRes, spp);
    for (auto _ : state) {
        // The conversion replaces the page it is given, so each round needs a new copy of the
        // source; the clock is stopped while it is made.
        state.PauseTiming();
        CImg page = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(convertWhole(page, outX, outY));
    }
}

void BM_Grey300To200(benchmark::State& s) { convert(s, 300, 200, 200, 1); }
// With the height unchanged, this width of two thirds goes through the weighted-pair stretcher
// instead of block averaging.
void BM_Grey300To200AcrossOnly(benchmark::State& s) { convert(s, 300, 200, 300, 1); }
void BM_Colour300To150(benchmark::State& s) { convert(s, 300, 150, 150, 3); }
// 400 / 300 is about 1.33, below the 1.4 where the cubic kernel starts, so lines are replicated.
void BM_Colour300To400(benchmark::State& s) { convert(s, 300, 400, 400, 3); }
void BM_GreyCubic300To600(benchmark::State& s) { convert(s, 300, 600, 600, 1); }
// 450 / 300 is 1.5, enough for the cubic kernel.
void BM_ColourCubic300To450(benchmark::State& s) { convert(s, 300, 450, 450, 3); }

void BM_ToneColour300(benchmark::State& state) {
    CImg page = a4(300, 3);
    CGRC step;
    step.setMode(COLORMODE_COLOR, false, false);
    tagGRCINFO r{};
    r.ulSize = sizeof r;
    r.ucBrightness = 150;
    r.ucContrast = 150;
    // The page is not refilled between rounds; only the time matters here, not the sample values.
    for (auto _ : state) benchmark::DoNotOptimize(step.IPInterface(page, &r));
}

BENCHMARK(BM_Grey300To200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey300To200AcrossOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour300To150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour300To400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyCubic300To600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourCubic300To450)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneColour300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
