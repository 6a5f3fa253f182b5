/*
 * Fills array buffers and reads them back, and checks the bindings they leave in GL and the index
 * counts derived from them. Each test runs once on OpenGL ES 3 and once on ES 2, on the fresh
 * context its fixture makes current. Contents are compared through the buffer's own `data()`,
 * while bindings are asked of GL directly.
 */
#include "MVEngine/gpu/MVArrayBuffer.h"

#include <numeric>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"

using namespace gputest;

namespace {

// Values count up from `first`, so `bytes(16, 1)` is 1 to 16. Different starts give different
// contents, which lets a comparison tell an old write from a new one.
std::vector<std::uint8_t> bytes(std::size_t count, std::uint8_t first) {
    std::vector<std::uint8_t> out(count);
    std::iota(out.begin(), out.end(), first);
    return out;
}

GLint binding(GLenum target) {
    GLint name = 0;
    glGetIntegerv(target, &name);
    return name;
}

class MVArrayBufferTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVArrayBufferTest);

TEST_P(MVArrayBufferTest, StaticBuffersAreFilledOnce) {
    auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    EXPECT_EQ(buffer->size(), 0u);
    auto first = bytes(16, 1);
    buffer->setData(first);
    EXPECT_EQ(buffer->size(), 16u);
    EXPECT_EQ(buffer->data(), first);
    // The size matches the first write, so the refusal comes from the usage and not from a change
    // of size.
    std::string reason = reasonOf<MVGLException>([&] { buffer->setData(bytes(16, 2)); });
    EXPECT_EQ(reason, "Tried to update a GL_STATIC_DRAW buffer");
    buffer->setData(std::vector<std::uint8_t>{});  // nothing to write, nothing refused
    EXPECT_EQ(buffer->data(), first);
    // A bad usage is refused when the buffer is made, before any data is given, and with another
    // exception class than the refused update above.
    std::string usage = reasonOf<MVInternalInconsistencyException>(
        [] { MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, 0x1234); });
    EXPECT_CONTAINS(usage, "Usage is not one of {GL_STATIC_DRAW, GL_STREAM_DRAW, GL_DYNAMIC_DRAW}");
}

TEST_P(MVArrayBufferTest, DynamicAndStreamBuffersReplaceTheirContents) {
    auto dynamic = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_DYNAMIC_DRAW);
    dynamic->setData(bytes(64, 0));
    dynamic->setData(bytes(64, 100));  // same size: written through a mapping
    EXPECT_EQ(dynamic->size(), 64u);
    EXPECT_EQ(dynamic->data(), bytes(64, 100));
    dynamic->setData(bytes(32, 7));  // another size: respecified
    EXPECT_EQ(dynamic->size(), 32u);
    EXPECT_EQ(dynamic->data(), bytes(32, 7));

    auto stream = MVArrayBuffer::bufferWithType(MVArrayBufferTypeElement, GL_STREAM_DRAW);
    auto a = bytes(12, 0), b = bytes(20, 50);
    // The empty part in the middle adds nothing: 12 + 0 + 20 = 32 bytes, in list order.
    stream->setDataWithConcatenatedData({a, {}, b});
    EXPECT_EQ(stream->size(), 32u);
    std::vector<std::uint8_t> joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    EXPECT_EQ(stream->data(), joined);
    auto joinedDynamic = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_DYNAMIC_DRAW);
    joinedDynamic->setDataWithConcatenatedData({b, a});
    EXPECT_EQ(joinedDynamic->size(), 32u);
    pf::Data contents = joinedDynamic->data();
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin(), contents.begin() + 20), b);
}

TEST_P(MVArrayBufferTest, BindingsOfEachTargetAreRestored) {
    auto generic = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    auto element = MVArrayBuffer::bufferWithType(MVArrayBufferTypeElement, GL_STATIC_DRAW);
    auto outside = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    // Bound through GL itself, so `generic` has a foreign binding to put back.
    glBindBuffer(GL_ARRAY_BUFFER, outside->name());
    generic->bind();
    // Binding again must not record `generic` as the buffer to restore: the first unbind below
    // already brings `outside` back, and the second changes nothing.
    generic->bind();
    element->bind();
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(generic->name()));
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(element->name()));
    generic->unbind();
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(outside->name()));
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(element->name()));
    generic->unbind();
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(outside->name()));
    // Nothing was bound to the element target before, so its restored value is 0.
    element->unbind();
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_THROW(generic->bindAndExecute(nullptr), MVInvalidArgumentException);
}

TEST_P(MVArrayBufferTest, IndicesArraysCountWholeIndices) {
    auto element = MVArrayBuffer::bufferWithType(MVArrayBufferTypeElement, GL_STATIC_DRAW);
    element->setData(bytes(24, 0));
    struct Case {
        unsigned type;
        std::size_t count;
    } cases[] = {{GL_UNSIGNED_SHORT, 12}, {GL_UNSIGNED_INT, 6}, {GL_UNSIGNED_BYTE, 24}, {GL_SHORT, 0}};
    // 24 bytes hold 24 / 2 = 12 shorts, 24 / 4 = 6 ints or 24 bytes; `GL_SHORT` is no index type
    // and counts 0 instead of throwing.
    for (const Case& c : cases) EXPECT_EQ(MVIndicesArray(c.type, element).count(), c.count) << c.type;
    auto generic = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
    EXPECT_THROW(MVIndicesArray(GL_UNSIGNED_INT, generic), MVInvalidArgumentException);
    EXPECT_THROW(MVIndicesArray(GL_UNSIGNED_INT, nullptr), MVInvalidArgumentException);
}

}  // namespace
