#pragma once

// The factory of the default snappers over one canvas, from the object interaction subsystem.
// The feature screen makes one per canvas through QVObjectInteractionFactory and asks it for its
// default snapper types once the canvas is laid out.
#include "app/interaction/snapping/QVObjectSnapperFactory.h"
