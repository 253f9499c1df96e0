// fill_one_lane.cpp -- the quad fill a lane at a time: for any processor, and the reference
// the wider fills are held against
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

namespace {

// One pixel per step; fused or not as the processor's rasteriser computes.
template <bool Fused>
struct OneLane {
    static constexpr int lanes = 1;
    using Ints = int32_t;
    using Floats = float;
    using Mask = bool;

    static Ints splat(int32_t value) { return value; }
    static Floats splat(float value) { return value; }
    static Ints laneIndices() { return 0; }
    // Lane k holds k times the value, so a single lane holds 0 whatever is passed.
    static Ints laneMultiples(int32_t) { return 0; }
    static Ints add(Ints a, Ints b) { return a + b; }
    static Ints subtract(Ints a, Ints b) { return a - b; }
    static Floats toFloat(Ints a) { return static_cast<float>(a); }
    static Floats multiply(Floats a, Floats b) { return a * b; }
    static Floats multiplyAdd(Floats a, Floats b, Floats c)
    {
        // std::fma rounds once, the separate form after the product and again after the sum, so
        // the last bit can differ.
        return Fused ? std::fma(a, b, c) : a * b + c;
    }
    // Rounds by the current SSE mode, by default to nearest even: 2.5 gives 2 and 3.5 gives 4,
    // where a cast would truncate.
    static Ints roundToInt(Floats value) { return _mm_cvtss_si32(_mm_set_ss(value)); }
    static Mask notNegative(Ints a) { return a >= 0; }
    static Floats select(Mask m, Floats yes, Floats no) { return m ? yes : no; }
    static Mask both(Mask a, Mask b) { return a && b; }
    static Mask inRange(Ints x, int first, int last) { return x >= first && x <= last; }
    static bool anySet(Mask m) { return m; }
    static uint32_t byteOf(Ints channel)
    {
        // Clamped before the shifts in packPixel, since 256 or -1 would spill into the
        // neighbouring channels.
        return static_cast<uint32_t>(channel < 0 ? 0 : channel > 255 ? 255 : channel);
    }
    static Ints packPixel(Ints red, Ints green, Ints blue)
    {
        // Red 255, green 128, blue 0 packs to 0xFFFF8000.
        return static_cast<Ints>(0xFF000000u | byteOf(red) << 16 | byteOf(green) << 8 |
                                 byteOf(blue));
    }
    static void storePixels(uint32_t* row, int x, Ints pixel, Mask covered, int width)
    {
        // Only the right edge is checked here, so x must not be negative.
        if (covered && x < width)
            row[x] = static_cast<uint32_t>(pixel);
    }
};

}  // namespace

#include "fill_kernel.h"

namespace {

void fillBandOneLane(const FillWork& work, int firstRow, int endRow)
{
    // Chosen once per band, which keeps the test out of the pixel steps.
    if (work.transform.fused)
        fillBand<OneLane<true>>(work, firstRow, endRow);
    else
        fillBand<OneLane<false>>(work, firstRow, endRow);
}

}  // namespace

// runFillPhase calls the first two in its first phase, before any band is filled.
const FillKernels oneLaneFill = {workOutVertices, workOutQuadRows, fillBandOneLane};
