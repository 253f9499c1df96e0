// measure.h -- one benchmark frame: its counts and times, the rays it traced traced again
// alone, and its picture against the per-pixel frame's
#pragma once

#include <cstdint>
#include <vector>

#include "common/headless.h"
#include "common/image.h"
#include "common/options.h"

// What showing a finished picture costs, with no tracing and no fill: a picture of the
// window's size uploaded as the image path uploads it, drawn as its one textured quad, and the
// swap, which offscreen is the glFinish. The least a frame of that window can cost here.
struct PresentationFloor {
    double uploadMs = 0.0;  // the texture update
    double wholeMs = 0.0;   // the upload, the quad and the finish
    double cpuMs = 0.0;     // the process's CPU time over the same span
};

// What one frame cost and what it made.
struct FrameFigures {
    uint32_t tick = 0;
    RayCounters rays;
    int samples = 0;
    int quads = 0;
    FrameTimes times{};
    double raysAloneCpuMs = 0.0;  // the frame's traced rays, traced again without the sampler
    bool replayMatches = false;   // the replay cast the same rays and made the same samples
    // Filled for adaptive frames only, against the per-pixel frame at the same tick.
    double psnr = 0.0;
    double shareOverThreshold = 0.0;
    double rayRatio = 1.0;
    double samplingRatio = 1.0;
    PresentationFloor floor;  // measured right after the frame, for the same window
};

// The settings of the request (resolution, grid step, lights, window and the display
// mapping for them), an unmeasured frame of the same settings and tick, then the frame
// measured. Every frame starts with the shadow caches that a frame right after the scene's
// set-up has, so that it casts exactly the rays of rtshot's frame at the same tick, whatever
// ran before it in this process.
FrameFigures measureFrame(const FrameRequest& request, uint32_t tick);

// Makes the floor's picture for a window of width x height, with a texture of its own in the
// rendering context just opened, and shows it once unmeasured, which makes the texture's
// storage. False when memory could not be had.
bool beginPresentationFloor(int width, int height);
// The floor's picture shown once more, timed.
PresentationFloor measurePresentationFloor();

// The vertices and quads of a frame, kept so that they can be drawn again later.
struct KeptMesh {
    std::vector<int32_t> positions;
    std::vector<float> colours;
    std::vector<uint32_t> quadIndices;
};

// Copies the mesh that the last frame left in the sample store.
void keepMesh(KeptMesh& mesh);
// Draws a kept mesh with the frame's drawing steps, under the display mapping in force, into
// the cleared frame buffer.
void drawKeptMesh(const KeptMesh& mesh);

// The trace area that the last frame's mesh covers, in window pixels: columns 0 to the last
// grid column and rows 0 to the last grid row, placed by the display mapping of the request's
// grid step. Rows counted from the top, as pictures are.
PixelRect meshWindowRect(const FrameRequest& request);
