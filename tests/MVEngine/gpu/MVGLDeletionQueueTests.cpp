// Every GL object is deleted in its own share group: released where another group's context is
// current, or on a thread without a context, it waits until a context of its group is current.
#include "MVEngine/gpu/MVGLDeletionQueue.h"

#include <functional>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "MVEngine/gpu/MVVertexArray.h"

using namespace gputest;

namespace {

class FixedDrawable : public MVRenderbufferDrawable {
public:
    cv::Size drawableSize() const override { return {4, 4}; }
    void presentRenderbuffer(unsigned) override {}
    std::string description() const override { return "<FixedDrawable>"; }
};

// One kind of shared GL object: how to make one (in the current context), and whether a name is
// still an object of that kind in the current context. (Programs are cached for as long as their
// group lives; their own tests show they are deleted in their group.)
struct SharedKind {
    const char* name;
    std::function<std::shared_ptr<void>()> make;
    std::function<unsigned(const std::shared_ptr<void>&)> glName;
    std::function<bool(unsigned)> exists;
};

std::vector<SharedKind> sharedKinds() {
    const MVGLPixelFormat rgba(MVGLPixelFormatRGBA8Unorm);
    return {
        {"GL texture",
         [=] {
             return std::shared_ptr<void>(MVGLTexture::make({4, 4}, rgba, true));
         },
         [](const std::shared_ptr<void>& o) { return static_cast<MVTexture*>(o.get())->name(); },
         [](unsigned n) { return glIsTexture(n) == GL_TRUE; }},
        {"memory-mapped texture",
         [=] {
             return std::shared_ptr<void>(MVMMTexture::make({4, 4}, rgba));
         },
         [](const std::shared_ptr<void>& o) { return static_cast<MVTexture*>(o.get())->name(); },
         [](unsigned n) { return glIsTexture(n) == GL_TRUE; }},
        {"buffer",
         [] {
             auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_DYNAMIC_DRAW);
             buffer->setData(std::vector<std::uint8_t>(16));
             return std::shared_ptr<void>(buffer);
         },
         [](const std::shared_ptr<void>& o) { return static_cast<MVArrayBuffer*>(o.get())->name(); },
         [](unsigned n) { return glIsBuffer(n) == GL_TRUE; }},
        {"renderbuffer",
         [] {
             FixedDrawable drawable;
             return std::shared_ptr<void>(MVRenderbuffer::renderbufferWithDrawable(drawable));
         },
         [](const std::shared_ptr<void>& o) { return static_cast<MVRenderbuffer*>(o.get())->name(); },
         [](unsigned n) { return glIsRenderbuffer(n) == GL_TRUE; }},
    };
}

class MVGLDeletionQueueTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGLDeletionQueueTest);

TEST_P(MVGLDeletionQueueTest, ReleasedWhileAnotherGroupIsCurrentDeletesNothingOfThatGroup) {
    auto other = makeContext(GetParam());
    ASSERT_NE(other->sharegroup(), context->sharegroup());
    for (const SharedKind& kind : sharedKinds()) {
        SCOPED_TRACE(kind.name);
        MVGLContext::setCurrentContext(context);
        auto mine = kind.make();
        unsigned myName = kind.glName(mine);
        // Names count from one in each group, so the other group's object is made until it has the
        // same name as ours.
        MVGLContext::setCurrentContext(other);
        std::vector<std::shared_ptr<void>> theirs;
        while (theirs.size() < 64 && (theirs.empty() || kind.glName(theirs.back()) < myName))
            theirs.push_back(kind.make());
        ASSERT_EQ(kind.glName(theirs.back()), myName);

        mine.reset();
        EXPECT_TRUE(kind.exists(myName)) << "the other group's object of the same name was deleted";

        // Ours goes once a context of its group is current again.
        MVGLContext::setCurrentContext(context);
        EXPECT_FALSE(kind.exists(myName)) << "the released object was never deleted in its group";
        MVGLContext::setCurrentContext(other);
        theirs.clear();
    }
    MVGLContext::setCurrentContext(context);
}

TEST_P(MVGLDeletionQueueTest, ReleasedOnAThreadWithoutAContextIsDeletedWhenTheGroupIsNextCurrent) {
    for (const SharedKind& kind : sharedKinds()) {
        SCOPED_TRACE(kind.name);
        std::vector<std::shared_ptr<void>> objects;
        std::vector<unsigned> names;
        for (int i = 0; i < 50; ++i) {
            objects.push_back(kind.make());
            names.push_back(kind.glName(objects.back()));
        }
        onOtherThread([&] { objects.clear(); });
        // Their write fences wait with them.
        EXPECT_GE(MVGLDeletionQueue::pendingCount(context->sharegroup()), 50u);
        // Another context of the same group empties the group's queue.
        auto sibling = makeContext(GetParam(), context->sharegroup());
        MVGLContext::setCurrentContext(sibling);
        int left = 0;
        for (unsigned name : names) left += kind.exists(name) ? 1 : 0;
        EXPECT_EQ(left, 0) << "of 50 objects released on a worker";
        EXPECT_EQ(MVGLDeletionQueue::pendingCount(context->sharegroup()), 0u);
        MVGLContext::setCurrentContext(context);
    }
}

TEST_P(MVGLDeletionQueueTest, ContextObjectsAreDeletedByTheirOwnContext) {
    // Framebuffers and vertex arrays belong to one context: released elsewhere (another context of
    // the group, or no context), they are deleted the next time their context is current.
    auto texture = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    auto fbo = MVFbo::fboWithTexture(texture);
    unsigned framebuffer = fbo->name();
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position"});
    unsigned vertexArrayName = vertexArray->name();
    vertexArray->bindAndExecute([] {});  // a vertex array object exists once bound
    // The platform's contexts are OpenGL ES 3 whatever version they report.
    auto isVertexArray = [](unsigned name) { return glIsVertexArray(name) == GL_TRUE; };
    ASSERT_TRUE(glIsFramebuffer(framebuffer));
    ASSERT_TRUE(isVertexArray(vertexArrayName));

    auto sibling = makeContext(GetParam(), context->sharegroup());
    MVGLContext::setCurrentContext(sibling);
    fbo.reset();
    onOtherThread([&] { vertexArray.reset(); });
    EXPECT_EQ(MVGLDeletionQueue::pendingCount(context), 2u);
    MVGLContext::setCurrentContext(context);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(isVertexArray(vertexArrayName));
}

}  // namespace
