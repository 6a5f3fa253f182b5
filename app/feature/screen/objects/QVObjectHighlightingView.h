#pragma once

// The frame around the selected objects, from the object interaction subsystem. The feature
// screen sets its frame to the visible image (clamped to the canvas) and tells it where its origin
// lies within the canvas view (setViewOffset), and colours its border (setBorderColor).
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
