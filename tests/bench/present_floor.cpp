// present_floor.cpp -- what showing a finished picture costs in a real window: the programs'
// window and context, a window-size picture uploaded and drawn as the image path does it, and
// the swap, frame after frame with no tracing. A benchmark run by tools/measure_programs.sh
// under Xvfb, beside rtbench's floor offscreen, which has no swap to the X server.
//
//   present_floor [--window WxH] [--seconds S]
//
// Prints one line: the frames shown, their rate, and the wall-clock and processor time a frame.
#include <GL/gl.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing/drawing.h"
#include "platform.h"

namespace {

constexpr int colourBits = 32;  // as the programs ask
constexpr int depthBits = 16;

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

int refuse(const char* problem)
{
    std::fprintf(stderr, "present_floor: %s\n", problem);
    return 2;
}

// The programs' window and context, shown.
bool openWindow(int width, int height)
{
    return platformHasDisplay() && platformRegisterClass() &&
           platformCreateWindow("present_floor", width, height, 0) &&
           platformGetDeviceContext() && platformChoosePixelFormat(colourBits, depthBits) &&
           platformSetPixelFormat() && platformCreateContext() && platformMakeCurrent() &&
           (platformShowWindow(), true);
}

void closeWindow()
{
    platformReleaseCurrent();
    platformDeleteContext();
    platformReleaseDeviceContext();
    platformDestroyWindow();
    platformUnregisterClass();
}

// Events are taken as the programs take them, so that the X server is not kept waiting; a
// close request ends the run.
bool closeRequested()
{
    PlatformEvent event{};
    while (platformPollEvent(event))
        if (event.kind == eventClose || event.kind == eventQuit)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 640;
    int height = 480;
    double seconds = 3.0;
    for (int k = 1; k < argc; ++k) {
        const bool valued = k + 1 < argc;
        if (std::strcmp(argv[k], "--window") == 0 && valued) {
            if (std::sscanf(argv[++k], "%dx%d", &width, &height) != 2 || width < 1 ||
                height < 1 || width > 8192 || height > 8192)
                return refuse("--window wants WIDTHxHEIGHT, each side 1 to 8192");
        } else if (std::strcmp(argv[k], "--seconds") == 0 && valued) {
            seconds = std::atof(argv[++k]);
            if (!(seconds > 0.0 && seconds <= 3600.0))
                return refuse("--seconds wants a time above 0, at most 3600");
        } else {
            return refuse("usage: present_floor [--window WxH] [--seconds S]");
        }
    }
    if (!openWindow(width, height)) {
        std::fprintf(stderr, "present_floor: no window with an OpenGL context\n");
        return 1;
    }
    glViewport(0, 0, width, height);
    FrameImage image;
    beginImageContext(image);
    if (!sizeFrameImage(image, width, height, 0, 0)) {
        closeWindow();
        std::fprintf(stderr, "present_floor: no memory for a picture of the window's size\n");
        return 1;
    }
    // Any picture costs the same to show; this one varies from pixel to pixel, as a frame does.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y) * width + x] =
                (static_cast<uint32_t>(x) * 0x010203u ^ static_cast<uint32_t>(y) * 0x030201u) &
                0xffffffu;

    using Clock = std::chrono::steady_clock;
    // The first frames make the texture's storage and wake the rasteriser's threads.
    for (int k = 0; k < 20; ++k) {
        uploadFrameImage(image);
        drawFrameImage(image);
        platformSwapBuffers();
    }
    glFinish();
    const auto start = Clock::now();
    const double cpuStart = processCpuMilliseconds();
    long frames = 0;
    double elapsed = 0.0;
    while (elapsed < seconds && !closeRequested()) {
        uploadFrameImage(image);
        drawFrameImage(image);
        platformSwapBuffers();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    glFinish();
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuMilliseconds() - cpuStart;
    closeWindow();
    releaseFrameImage(image);
    std::printf("window %dx%d: %ld frames in %.2f s, %.1f fps, %.3f ms a frame, %.3f ms of "
                "processor time a frame\n",
                width, height, frames, elapsed, frames / elapsed, 1e3 * elapsed / frames,
                cpu / frames);
    return 0;
}
