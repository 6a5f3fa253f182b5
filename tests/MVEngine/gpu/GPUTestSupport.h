#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVKit/MVException.h"
#include "platform/graphics/GLContext.h"

namespace gputest {

// A context of the given version, made while the platform is limited to that version so that an
// OpenGL ES 2 context reports 2.
inline std::shared_ptr<MVGLContext> makeContext(unsigned version,
                                                std::shared_ptr<pf::GLSharegroup> sharegroup = nullptr) {
    pf::GLContext::setAPILimit(static_cast<pf::GLRenderingAPI>(version));
    auto context = MVGLContext::make(std::move(sharegroup));
    pf::GLContext::setAPILimit(std::nullopt);
    return context;
}

// A fresh context current on the test's thread, for each OpenGL ES version the test runs with.
class GPUTest : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        context = makeContext(GetParam());
        ASSERT_EQ(context->version(), GetParam());
        MVGLContext::setCurrentContext(context);
    }
    void TearDown() override { MVGLContext::setCurrentContext(nullptr); }

    std::shared_ptr<MVGLContext> context;
};

// The same on OpenGL ES 3 only, for behaviour that does not branch on the version.
class GPUTest3 : public ::testing::Test {
protected:
    void SetUp() override {
        context = makeContext(3);
        MVGLContext::setCurrentContext(context);
    }
    void TearDown() override { MVGLContext::setCurrentContext(nullptr); }

    std::shared_ptr<MVGLContext> context;
};

inline std::string versionName(const ::testing::TestParamInfo<unsigned>& info) {
    return "ES" + std::to_string(info.param);
}

// The reason of the exception of the given class that the call throws; a test failure when it
// throws nothing.
template <class Exception, class F>
std::string reasonOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.reason();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

template <class Body>
void onOtherThread(Body body) {
    std::thread thread(body);
    thread.join();
}

}  // namespace gputest

#define INSTANTIATE_GPU_TEST(Suite) \
    INSTANTIATE_TEST_SUITE_P(Versions, Suite, ::testing::Values(3u, 2u), gputest::versionName)

// Whether `text` contains `part`, with both shown on failure.
#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)

#include "MVEngine/storage/MVOpenCVExtensions.h"

namespace gputest {

// Random pixels of a texture matrix type: any byte for 8-bit channels, floats in [-4, 4) for
// float channels (stored as half floats for the 16-bit types).
inline cv::Mat randomImage(int type, cv::Size size, unsigned seed = 7) {
    cv::RNG rng(seed);
    int channels = CV_MAT_CN(type);
    if (CV_MAT_DEPTH(type) == CV_8U) {
        cv::Mat image(size, type);
        rng.fill(image, cv::RNG::UNIFORM, 0, 256);
        return image;
    }
    cv::Mat floats(size, CV_MAKETYPE(CV_32F, channels));
    rng.fill(floats, cv::RNG::UNIFORM, -4.0, 4.0);
    if (CV_MAT_DEPTH(type) == CV_32F) return floats;
    cv::Mat halves;
    MVConvertMat(floats, &halves, type);
    return halves;
}

// Whether two matrices have the same type, size and bytes.
inline ::testing::AssertionResult sameImages(const cv::Mat& a, const cv::Mat& b) {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << "types " << a.type() << " and " << b.type();
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (int row = 0; row < a.rows; ++row)
        if (std::memcmp(a.ptr(row), b.ptr(row), a.cols * a.elemSize()) != 0) {
            for (int col = 0; col < a.cols; ++col)
                if (std::memcmp(a.ptr(row) + col * a.elemSize(), b.ptr(row) + col * a.elemSize(), a.elemSize()) != 0)
                    return ::testing::AssertionFailure() << "first difference at column " << col << ", row " << row;
        }
    return ::testing::AssertionSuccess();
}

// Holds a GPU queue back from here to the end of the scope (or an earlier resume), so that work
// sent to it is surely still out when the test acts.
struct HeldGPUQueue {
    explicit HeldGPUQueue(std::shared_ptr<MVGPUQueue> held) : queue(std::move(held)) { queue->pauseWhileBlocking(); }
    ~HeldGPUQueue() { queue->resume(); }
    HeldGPUQueue(const HeldGPUQueue&) = delete;
    HeldGPUQueue& operator=(const HeldGPUQueue&) = delete;
    std::shared_ptr<MVGPUQueue> queue;
};

}  // namespace gputest
