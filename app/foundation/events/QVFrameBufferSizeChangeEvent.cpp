/*
 * Creates the size-change event, which shares ownership of its view and so keeps it alive as long
 * as the event exists.
 */
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"

#include "MVKit/MVAssert.h"

QVFrameBufferSizeChangeEvent::QVFrameBufferSizeChangeEvent(std::shared_ptr<MVView> view, pf::Size frameBufferSize)
    : view_(std::move(view)), size_(frameBufferSize) {
    // Tests the member, since the parameter has been moved from by now.
    MVParameterAssert(view_ != nullptr);
}

std::shared_ptr<QVFrameBufferSizeChangeEvent> QVFrameBufferSizeChangeEvent::mvView(std::shared_ptr<MVView> view,
                                                                                   pf::Size framebufferChangedToSize) {
    return std::make_shared<QVFrameBufferSizeChangeEvent>(std::move(view), framebufferChangedToSize);
}
