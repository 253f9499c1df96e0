// internal.h -- what frame control's own files share: the image path's picture and the colour
// the frame is cleared to
#pragma once

#include "drawing/drawing.h"

// Sized by the display mapping, filled and shown by the frame's drawing steps.
extern FrameImage frameImage;
// Red, green and blue of the background, where no quad is drawn.
extern const float clearColour[3];
