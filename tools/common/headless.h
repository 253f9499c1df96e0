// headless.h -- one program's frame drawn without a window: the offscreen rendering context,
// the settings of a request, and the frame's own steps timed
#pragma once

#include <cstdint>
#include <string>

#include "common/image.h"
#include "common/options.h"

// Hands the renderer the chosen scene's hooks and the shell's services, opens the offscreen
// rendering context at the request's window size (which sets the scene up, as opening a
// window does) and applies the request's settings. On failure the
// error is empty when the platform has already written the reason to stderr.
bool openHeadless(const FrameRequest& request, std::string& error);
// Trace resolution, grid step, light count and overlays of the request, then the display
// mapping for them, as a resolution change in the window applies it.
void applyFrameSettings(const FrameRequest& request);

struct FrameTimes {
    double samplingMs;     // sampleFrame: the store's reset to the end of pass 2
    double drawingMs;      // drawFrame: the picture, object rectangles and help overlay, to
                           // glFinish; the fill, upload and draw below together
    double fillMs;         // the image path's fill on the sampling threads (0 for the mesh)
    double uploadMs;       // its texture update (0 for the mesh)
    double drawMs;         // OpenGL's part: the image or the mesh, and the overlays, to glFinish
    double samplingCpuMs;  // the process's CPU time over the same span as samplingMs
    double frameMs;        // the whole frame, from the clear to glFinish
};

// The frame step after its key commands, at this tick: clearFrame, beginFrame, sampleFrame,
// drawFrame's steps, each timed, on the process's renderer. The path in force draws.
FrameTimes renderHeadlessFrame(uint32_t tick);
// CPU time of this process so far, in milliseconds.
double processCpuMilliseconds();
// The drawn frame as it stands in the frame buffer.
bool readHeadlessFrame(RgbaImage& image, std::string& error);
void closeHeadless();
