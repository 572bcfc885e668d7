// What the platform-free core costs at start-up and per click, measured on a
// surface without a window: its lock is never contended here, so the figures
// are the core's own work (the arithmetic, the per-pixel locking, the text
// drawing), not the display thread's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "display/surface.h"
#include "display/window_system.h"
#include "field/field_drawing.h"
#include "field/pick.h"

namespace {

// The surface is 640 KiB: keep it off the stack.
std::unique_ptr<DisplaySurface> freshSurface() {
    auto s = std::make_unique<DisplaySurface>();
    resetSurface(*s);
    return s;
}

// Start-up step 3 as the program runs it, from the surface as openDisplay
// leaves it.
void drawField(benchmark::State& state) {
    auto s = freshSurface();
    for (auto _ : state) {
        resetSurface(*s);
        drawColourField(*s);
        benchmark::DoNotOptimize(*s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * surfaceWidth * surfaceHeight);
}
BENCHMARK(drawField)->Unit(benchmark::kMicrosecond);

// One click as the loop sees it: the press arrives from the display thread,
// the pick step reads the pixel and writes the readout, the release arrives,
// and the next pass sees the button up. Alternates between a long and a
// short colour text so the readout's blanks are drawn too.
void pickAndReadout(benchmark::State& state) {
    auto s = freshSurface();
    drawColourField(*s);
    activationChanged(*s, true);
    std::int32_t previousButtons = 0;
    const int points[][2] = {{320, 10}, {5, 250}};  // "190,189,0"-like, then a dark "0,0,1"-like text
    std::size_t sent = 0;
    int which = 0;
    for (auto _ : state) {
        pointerMoved(*s, points[which][0], points[which][1]);
        which ^= 1;
        buttonChanged(*s, leftButton, true);
        if (auto text = pickStep(*s, previousButtons)) sent += text->size();
        buttonChanged(*s, leftButton, false);
        pickStep(*s, previousButtons);
    }
    if (sent == 0) state.SkipWithError("no pick happened");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pickAndReadout)->Unit(benchmark::kNanosecond);

// What the display thread copies out of the surface after the field is drawn
// (the whole image) and after a click (the 12-cell readout).
void copyWhole(benchmark::State& state) {
    auto s = freshSurface();
    drawColourField(*s);
    std::vector<std::uint32_t> target(std::size_t(surfaceWidth) * surfaceHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyChanged(*s, target.data(), surfaceWidth, true));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyWhole)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
