/*
 * Exercises GL contexts through what GL itself reports: pixels read back, object names recognised
 * and strings returned. The tests make contexts with makeContext, bind them with setCurrentContext
 * and issue plain GL calls, which act on whatever context the calling thread has current.
 * onOtherThread supplies the second thread that the sharing and per-thread tests need, and joins
 * it before the test goes on. The current context belongs to a thread, while the API limit and the
 * environment variable belong to the process, so the fixture and the limit test put them back for
 * the tests that follow.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLDisplay.h"
#include "platform/graphics/GLFence.h"

using pf::GLContext;
using pf::GLRenderingAPI;

namespace {

// A refused context becomes an exception, which gtest reports as a failure of the running test, so
// callers use the result unchecked. Call it on the test's own thread: an exception that leaves a
// std::thread body ends the process. With no group given, the context gets a sharegroup of its
// own.
std::shared_ptr<GLContext> makeContext(GLRenderingAPI api = GLRenderingAPI::OpenGLES3,
                                       std::shared_ptr<pf::GLSharegroup> group = nullptr) {
    auto context = GLContext::withAPI(api, std::move(group));
    if (!context) throw std::runtime_error(context.error().debugDescription());
    return *context;
}

// Runs the body on a new thread and waits for it; gtest assertions inside work as on the
// calling thread.
template <class Body>
void onOtherThread(Body body) {
    // The thread runs a copy of the body, and the parameter lives on until this function returns.
    // Whatever the body captured by value is therefore held twice until then.
    std::thread thread(body);
    thread.join();
}

// The pixels of a texture, read through a framebuffer object of the current context.
std::vector<std::uint8_t> readTexture(GLuint texture, int width, int height) {
    // Framebuffer objects are not shared between contexts, so one is made in the current context
    // for each read. Attaching the texture afresh is also what makes another context's finished
    // changes to it visible here. Framebuffer 0 is bound on return, whatever was bound before.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<std::uint8_t> pixels;
    // An incomplete framebuffer, as from a name that is no texture here, leaves the result empty,
    // so a comparison with the expected pixels fails without reading anything.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // Four bytes a pixel with no row padding: 5 x 3 gives 60 bytes.
        pixels.resize(static_cast<std::size_t>(width * height * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// Gives the tests a working display at the start, and leaves the thread without a context and the
// process without a programmatic API limit at the end.
class GLContextTest : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so a machine without a usable
    // display reports this error and not a string of later ones.
    void SetUp() override {
        auto display = pf::GLDisplay::shared();
        ASSERT_TRUE(display.ok()) << display.error().debugDescription();
    }
    // Runs on the thread of the test body, so it unbinds what the body left current. Tests that
    // expect no current context at their start rely on this.
    void TearDown() override {
        EXPECT_TRUE(GLContext::setCurrentContext(nullptr).ok());
        GLContext::setAPILimit(std::nullopt);
    }
};

// Walks one texture through three contexts: written by first, read by second on both threads,
// overwritten by second, read again by first, and unknown to stranger.
TEST_F(GLContextTest, ContextsOfOneSharegroupSeeEachOthersTexturesAcrossThreads) {
    auto first = makeContext();
    auto second = makeContext(GLRenderingAPI::OpenGLES3, first->sharegroup());
    auto stranger = makeContext();
    EXPECT_EQ(second->sharegroup(), first->sharegroup());
    EXPECT_NE(stranger->sharegroup(), first->sharegroup());

    // A 5 x 3 texture whose every byte differs, so that a transposed or shifted read shows.
    constexpr int width = 5, height = 3;
    std::vector<std::uint8_t> pattern(width * height * 4);
    // 7 is odd, so i * 7 + 1 does not repeat modulo 256 within the 60 bytes: byte 0 is 1, byte 36
    // is 253 and byte 37 wraps from 260 to 4.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);

    ASSERT_TRUE(GLContext::setCurrentContext(first).ok());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is uploaded, and the default minification filter expects mipmaps; GL_NEAREST
    // makes the texture complete without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Completes the upload before another context reads the texture; the sharegroup shares the
    // object but does not order the commands of its contexts.
    glFinish();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The same context's view, then the other member's on this thread and on another thread.
    EXPECT_EQ(readTexture(texture, width, height), pattern);
    ASSERT_TRUE(GLContext::setCurrentContext(second).ok());
    EXPECT_EQ(readTexture(texture, width, height), pattern);
    // Takes second off this thread, since the other thread could not make it current while it is
    // bound here.
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr).ok());

    // The other member writes on its own thread; a fence hands the finished write to this one.
    const std::uint8_t cleared[4] = {255, 0, 128, 64};
    std::unique_ptr<pf::GLFence> written;
    onOtherThread([&] {
        ASSERT_TRUE(GLContext::setCurrentContext(second).ok());
        EXPECT_TRUE(glIsTexture(texture));
        EXPECT_EQ(readTexture(texture, width, height), pattern);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // Dividing by 255 lets the 8-bit target round back to the same bytes, 128 / 255 to 128 for
        // example, so the check below can ask for exact equality.
        glClearColor(cleared[0] / 255.f, cleared[1] / 255.f, cleared[2] / 255.f, cleared[3] / 255.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        // Inserted after the clear in the same command stream, so its signal means that the clear
        // has finished.
        auto fence = pf::GLFence::insert();
        ASSERT_TRUE(fence.ok()) << fence.error().debugDescription();
        written = std::move(*fence);
        EXPECT_TRUE(GLContext::setCurrentContext(nullptr).ok());
    });
    // A failed ASSERT inside the lambda leaves just the lambda, so the test checks here that a
    // fence really arrived before using it.
    ASSERT_TRUE(written);

    ASSERT_TRUE(GLContext::setCurrentContext(first).ok());
    // The wait comes before the read: without it, first could read the texture while second's
    // clear is still pending.
    ASSERT_TRUE(written->wait().ok());
    EXPECT_TRUE(written->isSignaled());
    auto pixels = readTexture(texture, width, height);
    ASSERT_EQ(pixels.size(), pattern.size());
    // The index modulo 4 picks the channel: byte 6 is the blue of the second pixel and must be
    // 128.
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], cleared[i % 4]) << "byte " << i;

    // A context of another sharegroup has no such texture.
    onOtherThread([&] {
        ASSERT_TRUE(GLContext::setCurrentContext(stranger).ok());
        EXPECT_FALSE(glIsTexture(texture));
        EXPECT_TRUE(GLContext::setCurrentContext(nullptr).ok());
    });
    // Deletes in first, which stayed current on this thread while the other thread worked.
    glDeleteTextures(1, &texture);
}

TEST_F(GLContextTest, SharegroupKeepsObjectsAliveAfterItsContextsAreGone) {
    auto first = makeContext();
    auto group = first->sharegroup();
    ASSERT_TRUE(GLContext::setCurrentContext(first).ok());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::uint8_t pixel[4] = {10, 20, 30, 40};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glFinish();
    // The thread's record holds a reference to the context, so it must be unbound before the reset
    // below can drop the last one. From then on group alone stands for the shared objects.
    EXPECT_TRUE(GLContext::setCurrentContext(nullptr).ok());
    first.reset();

    // The newcomer asks for another API version on purpose: joining the group and reading its
    // texture must work across versions.
    auto later = makeContext(GLRenderingAPI::OpenGLES2, group);
    ASSERT_TRUE(GLContext::setCurrentContext(later).ok());
    EXPECT_EQ(readTexture(texture, 1, 1), std::vector<std::uint8_t>(pixel, pixel + 4));
}

TEST_F(GLContextTest, CurrentContextIsHeldPerThread) {
    auto mainContext = makeContext();
    auto workerContext = makeContext(GLRenderingAPI::OpenGLES3, mainContext->sharegroup());
    EXPECT_EQ(GLContext::currentContext(), nullptr);
    ASSERT_TRUE(GLContext::setCurrentContext(mainContext).ok());
    EXPECT_EQ(GLContext::currentContext(), mainContext);

    // Watches the context without keeping it alive, while the move below leaves the test with no
    // strong reference of its own.
    std::weak_ptr<GLContext> watch = workerContext;
    onOtherThread([&, worker = std::move(workerContext)]() mutable {
        EXPECT_EQ(GLContext::currentContext(), nullptr);
        // A context is current on one thread at a time; the refusal leaves this thread as it was.
        auto refused = GLContext::setCurrentContext(mainContext);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code(), pf::GLErrorMakeCurrentFailed);
        EXPECT_EQ(GLContext::currentContext(), nullptr);

        ASSERT_TRUE(GLContext::setCurrentContext(worker).ok());
        EXPECT_EQ(GLContext::currentContext(), worker);
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
        // The thread's record keeps its context alive; the thread's end releases it.
        worker.reset();
    });
    EXPECT_EQ(GLContext::currentContext(), mainContext);
    // Glancing at GL state proves this thread's binding survived the other thread's work.
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    // Checked after onOtherThread has returned, when the thread's record, its copy of the lambda
    // and the original lambda are gone. A reference left behind in any of them would show here.
    EXPECT_TRUE(watch.expired());

    ASSERT_TRUE(GLContext::setCurrentContext(nullptr).ok());
    EXPECT_EQ(GLContext::currentContext(), nullptr);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);  // no GL context bound any more

    // Released from the main thread, the context can move to another thread.
    onOtherThread([&] {
        EXPECT_TRUE(GLContext::setCurrentContext(mainContext).ok());
        EXPECT_TRUE(GLContext::setCurrentContext(nullptr).ok());
    });
}

TEST_F(GLContextTest, ContextReportsTheAPIItWasMadeFor) {
    auto three = makeContext(GLRenderingAPI::OpenGLES3);
    auto two = makeContext(GLRenderingAPI::OpenGLES2);
    EXPECT_EQ(three->api(), GLRenderingAPI::OpenGLES3);
    EXPECT_EQ(two->api(), GLRenderingAPI::OpenGLES2);
    // Mesa gives both the same 3.x implementation.
    ASSERT_TRUE(GLContext::setCurrentContext(two).ok());
    // Compares the first 12 characters, up to and including the dot, so that the minor version may
    // vary.
    EXPECT_EQ(std::strncmp(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "OpenGL ES 3.", 12), 0);
}

TEST_F(GLContextTest, APILimitStandsInForADeviceWithoutOpenGLES3) {
    // One setting of the two sources of the limit and the limit they should give. The programmatic
    // value wins over the environment, and an unreadable or unset variable means OpenGL ES 3.
    struct Case {
        const char* environment;  // nullptr: unset
        std::optional<GLRenderingAPI> programmatic;
        GLRenderingAPI expectedLimit;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, GLRenderingAPI::OpenGLES3},
        {"2", std::nullopt, GLRenderingAPI::OpenGLES2},
        {"3", std::nullopt, GLRenderingAPI::OpenGLES3},
        {"banana", std::nullopt, GLRenderingAPI::OpenGLES3},
        {"2", GLRenderingAPI::OpenGLES3, GLRenderingAPI::OpenGLES3},
        {nullptr, GLRenderingAPI::OpenGLES2, GLRenderingAPI::OpenGLES2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("environment ") + (c.environment ? c.environment : "(unset)"));
        if (c.environment)
            setenv("QUARVEL_GLES_VERSION", c.environment, 1);
        else
            unsetenv("QUARVEL_GLES_VERSION");
        // Set in each round, also to nullopt, so that no row inherits the limit of the row before.
        // The rows share one process, so a limit fixed for good at first use would fail the second
        // row.
        GLContext::setAPILimit(c.programmatic);
        EXPECT_EQ(GLContext::apiLimit(), c.expectedLimit);

        auto three = GLContext::withAPI(GLRenderingAPI::OpenGLES3);
        // Under a limit of 2 a request for version 3 is refused with an error, not quietly
        // answered with a version 2 context; falling back is left to the caller.
        EXPECT_EQ(three.ok(), c.expectedLimit == GLRenderingAPI::OpenGLES3);
        if (!three.ok()) {
            EXPECT_EQ(three.error().code(), pf::GLErrorAPIUnavailable);
        }
        // The fallback that callers wanting either version take.
        auto context = three.ok() ? three : GLContext::withAPI(GLRenderingAPI::OpenGLES2);
        ASSERT_TRUE(context.ok());
        EXPECT_EQ((*context)->api(), c.expectedLimit);
    }
    // The fixture resets the programmatic limit but not the environment, so the variable is
    // removed here for the tests that follow.
    unsetenv("QUARVEL_GLES_VERSION");
}

TEST_F(GLContextTest, FenceNeedsACurrentContextAndCanTimeOut) {
    // No context is current yet, so there is no command stream to put a fence into, and the call
    // must report an error.
    auto missing = pf::GLFence::insert();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code(), pf::GLErrorSyncFailed);

    auto context = makeContext();
    ASSERT_TRUE(GLContext::setCurrentContext(context).ok());
    auto fence = pf::GLFence::insert();
    ASSERT_TRUE(fence.ok());
    EXPECT_TRUE((*fence)->wait(std::chrono::seconds(10)).ok());
    EXPECT_TRUE((*fence)->isSignaled());
}

TEST_F(GLContextTest, ProcAddressFindsGLAndEGLEntryPoints) {
    auto context = makeContext();
    ASSERT_TRUE(GLContext::setCurrentContext(context).ok());
    using GetString = const GLubyte* (*)(GLenum);
    auto looked = reinterpret_cast<GetString>(pf::GLDisplay::procAddress("glGetString"));
    ASSERT_NE(looked, nullptr);
    // Calls through the looked-up pointer and compares the text, which shows that the address is
    // the working function and not merely non-null.
    EXPECT_STREQ(reinterpret_cast<const char*>(looked(GL_RENDERER)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_NE(pf::GLDisplay::procAddress("eglCreateSyncKHR"), nullptr);
    EXPECT_EQ(pf::GLDisplay::procAddress("notAnEntryPoint"), nullptr);
}

}  // namespace
