// internal.h -- what frame control's own files share: the colour the frame is cleared to
#pragma once

// Red, green and blue of the background, where no quad is drawn.
extern const float clearColour[3];
