#pragma once

#include <memory>

#include "platform/graphics/Size.h"
#include "platform/runtime/ClassDescription.h"

class MVView;

// The canvas view reported a new framebuffer size (pixels).
class QVFrameBufferSizeChangeEvent : public pf::Object {
    PF_CLASS(QVFrameBufferSizeChangeEvent, pf::Object)
public:
    QVFrameBufferSizeChangeEvent(std::shared_ptr<MVView> view, pf::Size frameBufferSize);
    // The view must not be null.
    static std::shared_ptr<QVFrameBufferSizeChangeEvent> mvView(std::shared_ptr<MVView> view,
                                                                pf::Size framebufferChangedToSize);

    const std::shared_ptr<MVView>& mvView() const { return view_; }
    pf::Size frameBufferSize() const { return size_; }

private:
    std::shared_ptr<MVView> view_;
    pf::Size size_;
};
