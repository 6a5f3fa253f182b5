#pragma once

#include "MVKit/MVVector.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

// A processor that can show the user's mask as a coloured overlay on the canvas. The overlay is
// drawn into the framebuffer bound at the call; the processor sets and restores the GL state it
// needs. The mask colour (red, green, blue, alpha in 0 to 1) is a bounded value: adopters declare
// it with PF_BOUNDED_PROPERTY(MVVector4, maskColor, MaskColor, ...), which gives every member
// below but the drawing call. A colour set before the processor is first used is kept and applied
// when its drawing is set up.
class QVMaskOverlayDrawing {
public:
    virtual ~QVMaskOverlayDrawing() = default;

    // Draws the overlay over the framebuffer of the given size (pixels), which shows the output
    // rectangle (content coordinates).
    virtual void drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) = 0;

    virtual MVVector4 maskColor() const = 0;
    virtual void setMaskColor(MVVector4 color) = 0;
    virtual bool maskColorIsSet() const = 0;
    virtual void setMaskColorIsSet(bool isSet) = 0;
    virtual MVVector4 minMaskColor() const = 0;
    virtual MVVector4 maxMaskColor() const = 0;
    virtual MVVector4 defaultMaskColor() const = 0;
};
