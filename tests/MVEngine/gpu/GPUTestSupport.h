#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <thread>

#include "MVEngine/gpu/MVGLContext.h"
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

#define INSTANTIATE_GPU_TEST(Suite) INSTANTIATE_TEST_SUITE_P(Versions, Suite, ::testing::Values(3u, 2u), gputest::versionName)

// Whether `text` contains `part`, with both shown on failure.
#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)
