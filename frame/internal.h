// internal.h -- what frame control's own files share: the colour the frame is cleared to, and
// the frame step's part with the frames in a pipeline
#pragma once

struct Renderer;

// Red, green and blue of the background, where no quad is drawn.
extern const float clearColour[3];

// The frame sampled ahead shown (or, where it no longer fits, one sampled now), and the next
// handed to the frame thread.
void renderPipelinedFrame(Renderer& renderer);
