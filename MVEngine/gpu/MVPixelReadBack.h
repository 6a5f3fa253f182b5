#pragma once

#include <cstddef>
#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLPixelFormat.h"

class MVGLSync;
class MVTexture;
namespace pf {
class GLSharegroup;
}

// A read of a texture's pixels that does not wait for the GPU. The read lands in a GL pixel buffer
// behind a fence, so the caller goes on while the GPU finishes the commands before it; once the
// fence has signalled, mapping the buffer costs no wait. The pixels are those the texture held when
// the read was started, whatever is drawn into it afterwards, and the texture may go at once.
// OpenGL ES 2 has no pixel buffers: there the pixels are read when the read starts.
//
// Starting, `isReady`, `map`, `unmap` and destruction run on a thread whose current context is of
// the share group the read was started in (destruction elsewhere leaves the buffer to the group's
// deletion queue, whose deletion unmaps it). `copyMappedTo` reads only memory: any thread may call
// it while the buffer is mapped and stays mapped.
class MVPixelReadBack {
public:
    // Starts reading the whole of level 0. Needs a current context. The buffer of a finished read
    // of as many bytes in the same share group is used again where one is given: a new buffer
    // costs the driver a clear and the system fresh pages, every time.
    static std::unique_ptr<MVPixelReadBack> start(MVTexture& texture,
                                                  std::unique_ptr<MVPixelReadBack> finished = nullptr);
    ~MVPixelReadBack();
    MVPixelReadBack(const MVPixelReadBack&) = delete;
    MVPixelReadBack& operator=(const MVPixelReadBack&) = delete;

    cv::Size size() const { return size_; }
    MVGLPixelFormat pixelFormat() const { return pixelFormat_; }
    // Whether the pixels are in the buffer; never waits.
    bool isReady() const;
    // Whether the calling thread's current context may use the buffer and its fence.
    bool usableOnCurrentContext() const;
    // Waits for the fence if need be and maps the buffer; the matrix holds the pixels as read (the
    // implementation's reading type, rows packed) until `unmap` or destruction. Mapping again
    // gives the same matrix.
    const cv::Mat& map();
    void unmap();
    bool isMapped() const { return !mapped_.empty(); }
    // The mapped pixels in the texture's own matrix type, as a synchronous read gives them.
    void copyMappedTo(cv::Mat* image) const;

private:
    MVPixelReadBack() = default;

    cv::Size size_;
    MVGLPixelFormat pixelFormat_;
    int readingType_ = 0;
    unsigned buffer_ = 0;
    std::size_t bytes_ = 0;
    std::shared_ptr<MVGLSync> fence_;
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
    cv::Mat mapped_;
    // OpenGL ES 2: the pixels, read at the start.
    cv::Mat read_;
};
