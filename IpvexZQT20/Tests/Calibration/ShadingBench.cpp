// Shading cores on a full 600 dpi colour line: the SSE2 cores against the plain ones.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Calibration/ShadingCores.h"

using namespace Kdi::Ipvex::ZQNimbo;

namespace {

// A multiple of 16, so cores that take 8 or 16 pixels at a time have no remainder here; the cost
// of a tail is not measured.
constexpr int32_t kPixels = 5104;

// Input for one line from a fixed seed, so the plain and SSE2 runs work on identical data. With
// 4096 as unit gain, 6000 to 8999 means factors of about 1.5 to 2.2. The output has room for three
// bytes per pixel; the grey cores fill the first third.
struct Line {
  std::vector<uint8_t> r, g, b, out;
  std::vector<uint16_t> gr, gg, gb, black;
  Line() : out(3 * kPixels) {
    std::mt19937 rng(1);
    for (int32_t i = 0; i < kPixels; ++i) {
      r.push_back(static_cast<uint8_t>(rng())), g.push_back(static_cast<uint8_t>(rng()));
      b.push_back(static_cast<uint8_t>(rng()));
      gr.push_back(static_cast<uint16_t>(6000 + rng() % 3000));
      gg.push_back(static_cast<uint16_t>(6000 + rng() % 3000));
      gb.push_back(static_cast<uint16_t>(6000 + rng() % 3000));
      black.push_back(static_cast<uint16_t>(rng() % 16));
    }
  }
};

template <auto Core>
void ColourLine(benchmark::State& state) {
  Line l;
  for (auto _ : state) {
    Core(l.out.data(), l.r.data(), l.g.data(), l.b.data(), l.gr.data(), l.gg.data(), l.gb.data(),
         l.black.data(), kPixels);
    // Makes the output count as used, so the optimizer cannot drop the work being timed.
    benchmark::DoNotOptimize(l.out.data());
  }
  // Items are pixels and not bytes, which makes colour and grey rates comparable per pixel.
  state.SetItemsProcessed(state.iterations() * kPixels);
}

template <auto Core>
void GreyLine(benchmark::State& state) {
  Line l;
  for (auto _ : state) {
    Core(l.out.data(), l.r.data(), l.gr.data(), l.black.data(), kPixels);
    benchmark::DoNotOptimize(l.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

}  // namespace

BENCHMARK(ColourLine<ShadingColorCore_OrderLine2Pixel_NonSIMD>)->Name("ShadingColourLine/plain");
BENCHMARK(ColourLine<ShadingColorCore_OrderLine2Pixel_SIMD>)->Name("ShadingColourLine/sse2");
BENCHMARK(GreyLine<ShadingGrayCore_NonSIMD>)->Name("ShadingGreyLine/plain");
BENCHMARK(GreyLine<ShadingGrayCore_SIMD>)->Name("ShadingGreyLine/sse2");

BENCHMARK_MAIN();
