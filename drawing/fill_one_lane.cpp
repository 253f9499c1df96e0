// fill_one_lane.cpp -- the quad fill a lane at a time: for any processor, and the reference
// the wider fills are held against
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

#include "trace/lane_types.h"

namespace {

// One pixel per step, with what the fill needs beyond the lane; fused or not as the
// processor's rasteriser computes.
template <bool Fused>
struct OneLane : Lanes1 {
    static Ints laneIndices() { return Ints{0}; }
    static Ints laneMultiples(int32_t) { return Ints{0}; }
    static Ints add(Ints a, Ints b) { return Ints{a[0] + b[0]}; }
    static Ints subtract(Ints a, Ints b) { return Ints{a[0] - b[0]}; }
    static Floats multiply(Floats a, Floats b) { return Floats{a[0] * b[0]}; }
    static Floats multiplyAdd(Floats a, Floats b, Floats c)
    {
        return Floats{Fused ? std::fma(a[0], b[0], c[0]) : a[0] * b[0] + c[0]};
    }
    static Ints roundToInt(Floats value) { return Ints{_mm_cvtss_si32(_mm_set_ss(value[0]))}; }
    static Masks maskOf(bool set) { return Masks{set ? -1 : 0}; }
    static Masks notNegative(Ints a) { return maskOf(a[0] >= 0); }
    static Masks both(Masks a, Masks b) { return a & b; }
    static Masks inRange(Ints x, int first, int last) { return maskOf(x[0] >= first && x[0] <= last); }
    static bool anySet(Masks m) { return m[0] != 0; }
    static uint32_t byteOf(int32_t channel)
    {
        return static_cast<uint32_t>(channel < 0 ? 0 : channel > 255 ? 255 : channel);
    }
    static Ints packPixel(Ints red, Ints green, Ints blue)
    {
        return Ints{static_cast<int32_t>(0xFF000000u | byteOf(red[0]) << 16 |
                                         byteOf(green[0]) << 8 | byteOf(blue[0]))};
    }
    static void storePixels(uint32_t* row, int x, Ints pixel, Masks covered, int width)
    {
        if (covered[0] != 0 && x < width)
            row[x] = static_cast<uint32_t>(pixel[0]);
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
