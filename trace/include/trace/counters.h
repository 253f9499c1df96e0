// counters.h -- the counts of the rays a frame traced
#pragma once

// The rays of one frame, as the window title shows them.
struct RayCounters {
    int raysTotal = 0;        // every tracer call at either level, and every shadow ray
    int primaryRays = 0;      // counted by the sampler, which casts them
    int shadowRays = 0;
    int shadowCacheHits = 0;  // shadow rays answered by the light's last occluder
};

// Adds the counts of b to a.
void addRayCounters(RayCounters& a, const RayCounters& b);
