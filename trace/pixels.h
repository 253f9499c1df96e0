// pixels.h -- turning projected trace-pixel coordinates into integers safely
#pragma once

// A projected column or row beyond 2^29 trace pixels (or not a number) comes from a point
// almost in the eye's plane. Such values are never converted: the object is then tested at
// every pixel instead. The limit leaves room to add a few of them in a 32-bit integer.
constexpr float pixelLimit = 536870912.0f;

inline bool withinPixelLimit(float value)
{
    return value > -pixelLimit && value < pixelLimit;
}
