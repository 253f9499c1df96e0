// internal.h -- what the sampler's own files share: the frame's steps around the passes
#pragma once

#include "sampling/sampling.h"

// A new frame of traceWidth columns in the store; the pixel map is empty again.
void resetSampleStore(int traceWidth);

// A worker's frame starts with no slots, no quads and its counts at zero; alone, the store's
// arrays are its own. At its end the worker hands its quads over and leaves the rest of its
// run of slots marked empty.
void beginWorkerFrame(SamplingWorker& worker, const Camera& view, bool alone);
void endWorkerFrame(SamplingWorker& worker);
// The store's counts once every worker of the frame has ended: the Samples they made, and
// the slots and quads of the one worker that sampled alone, or of all that shared the store.
void completeStore(int samplesMade, const SamplingWorker* alone);

// Pass 1 over one row of grid points, and pass 2 over a run of cells of one row of cells.
void traceGridRow(SamplingWorker& worker, int row, int gridStep);
void examineCellRun(SamplingWorker& worker, int row, int firstColumn, int endColumn,
                    int gridStep);

// Both passes of a frame on every sampling thread; the store is reset, the calling thread's
// worker begun and the objects prepared.
void sampleOnThreads(const Camera& view, int gridStep, const TraceScene* scene,
                     RayCounters& counts);
