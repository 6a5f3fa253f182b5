/*
 * Checks how vertex arrays combine several array buffers into one set of shader attributes. Struct
 * layouts are registered once, at namespace scope, and elements then look them up by name and pair
 * their fields with attribute names. A vertex array gathers such elements until no attribute is
 * left unattached, and only then accepts attribute indices. Refusals are checked through the
 * exception's reason, so a test also shows which check failed. The fixture's tests need a current
 * GL context, because they create buffers and vertex array objects.
 */
#include "MVEngine/gpu/MVVertexArray.h"

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVKit/MVVector.h"

#include <glm/glm.hpp>

using namespace gputest;

namespace {

// Two pairs of floats, 16 bytes in total with texcoord at offset 8. The vertex counts, strides and
// pointer offsets expected below rest on this layout.
struct TestVertex {
    MVVector2 position;
    MVVector2 texcoord;
};
// Also 16 bytes, so a 64-byte buffer holds four of these just as it holds four TestVertex values.
// The single field is what leads to the stride of 0 checked later.
struct TestColor {
    MVVector4 color;
};
// Not registered; it serves only to compare a field's offset with offsetof. Mixing a glm type with
// MVVector4 lets the compiler insert padding before color if the alignment asks for it.
struct TestShapeVertex {
    glm::vec2 position;
    MVVector4 color;
};
MV_REGISTER_GPU_STRUCT(TestVertex, MV_GPU_STRUCT_FIELD(TestVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(TestVertex, texcoord, "MVVector2"));
MV_REGISTER_GPU_STRUCT(TestColor, MV_GPU_STRUCT_FIELD(TestColor, color, "MVVector4"));

// Makes a generic buffer of zeroed bytes, since only its size matters here. For size 0 setData is
// skipped, which leaves a buffer that was never filled.
std::shared_ptr<MVArrayBuffer> bufferOf(std::size_t size) {
    auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_DYNAMIC_DRAW);
    if (size) buffer->setData(std::vector<std::uint8_t>(size));
    return buffer;
}

TEST(MVGPUStruct, FieldsDeriveTheirComponents) {
    // The component count is the field size divided by the size of one component: 8 bytes of
    // 2-byte GLushort give 4. Below, 12 bytes of 4-byte floats give 3, whatever the offset.
    MVGPUStructField shorts("indices", "GLushort", 8, 0);
    EXPECT_EQ(shorts.componentType(), static_cast<unsigned>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(shorts.componentCount(), 4);
    MVGPUStructField vector("normal", "MVVector3", 12, 4);
    EXPECT_EQ(vector.componentType(), static_cast<unsigned>(GL_FLOAT));
    EXPECT_EQ(vector.componentCount(), 3);
    try {
        // The next line is reached only if the constructor accepts the type, so a silent success
        // is reported as a failure.
        MVGPUStructField("weight", "double", 8, 0);
        ADD_FAILURE() << "a double field was accepted";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_EQ(e.reason(), "Given type 'double' is not supported as a GPU struct field");
    }
    // Offsets come from the compiled struct, alignment included.
    auto color = MV_GPU_STRUCT_FIELD(TestShapeVertex, color, "MVVector4");
    EXPECT_EQ(color.offset(), offsetof(TestShapeVertex, color));

    auto& registry = MVGPUStructRegistry::sharedInstance();
    ASSERT_NE(registry.structForName("TestVertex"), nullptr);
    EXPECT_EQ(registry.structForName("TestVertex")->size(), 16u);
    EXPECT_EQ(registry.structForName("Unregistered"), nullptr);
    // A second registration under a taken name must throw and leave the first in place. The
    // refused struct has no fields, so finding one field afterwards proves that nothing was
    // replaced.
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] {
        registry.registerStruct(std::make_shared<const MVGPUStruct>("TestColor", 4, std::vector<MVGPUStructField>{}));
    });
    EXPECT_CONTAINS(reason, "Tried to register struct 'TestColor' which is already registered");
    EXPECT_EQ(registry.structForName("TestColor")->fields().size(), 1u);
}

class MVVertexArrayTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVVertexArrayTest);

TEST_P(MVVertexArrayTest, ElementsFillAttributesUntilComplete) {
    // The repeated "position" collapses, because attributes form a set: four names give three
    // attributes.
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord", "color", "position"});
    EXPECT_EQ(vertexArray->attributes().size(), 3u);
    EXPECT_FALSE(vertexArray->complete());
    // The map goes from attribute name to field name. 64 bytes hold four 16-byte vertices.
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "TestVertex", bufferOf(64),
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    EXPECT_EQ(vertexArray->unattachedAttributes(), std::set<std::string>{"color"});
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] {
        vertexArray->attachAttributesToIndices({{"position", 0}, {"texcoord", 1}, {"color", 2}});
    });
    EXPECT_CONTAINS(reason, "Vertex array must be complete before attaching a program");
    // One field may feed two attributes, but every field must feed one.
    reason = reasonOf<MVInternalInconsistencyException>([&] {
        MVVertexArrayElement("TestVertex", bufferOf(64), {{"position", "position"}});
    });
    EXPECT_CONTAINS(reason, "GPU struct fields must match the fields that are mapped from the given attribute list");
    // The element itself is valid, as its only field is mapped. It is addElement that refuses,
    // because "position" was already taken by the TestVertex element; "color" stays free for the
    // next call.
    reason = reasonOf<MVInternalInconsistencyException>([&] {
        vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
            "TestColor", bufferOf(64), std::map<std::string, std::string>{{"position", "color"}}));
    });
    EXPECT_CONTAINS(reason, "Given attributes are not a subset of the unattached array attributes");
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "TestColor", bufferOf(64), std::map<std::string, std::string>{{"color", "color"}}));
    EXPECT_TRUE(vertexArray->complete());
    EXPECT_EQ(vertexArray->count(), 4);
    EXPECT_EQ(vertexArray->elements().size(), 2u);
    EXPECT_NE(vertexArray->elementForStructName("TestColor"), nullptr);
    // The array is complete by now, so this refusal is about the attribute names: the indices must
    // cover exactly the array's set.
    reason = reasonOf<MVInternalInconsistencyException>([&] {
        vertexArray->attachAttributesToIndices({{"position", 0}});
    });
    EXPECT_CONTAINS(reason, "Program contains different set of attibutes than the ones specified in the vertex array");
    vertexArray->attachAttributesToIndices({{"position", 0}, {"texcoord", 1}, {"color", 2}});

    // The pointers are kept in the vertex array object: stride of the struct, offsets of the fields.
    vertexArray->bindAndExecute([&] {
        // The queries read the currently bound vertex array object, so they must run inside this
        // block. Index 1 is texcoord: two floats, 8 bytes into a 16-byte struct.
        GLint stride = -1, size = 0, enabled = 0;
        void* offset = nullptr;
        glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_EQ(stride, 16);
        EXPECT_EQ(size, 2);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(offset), 8u);
        glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        EXPECT_EQ(stride, 0);  // a struct of one field is tightly packed
    });
}

TEST_P(MVVertexArrayTest, CountsAndChecks) {
    // 72 bytes are four structs of 16 and 8 bytes over. Adding the element succeeds; the size is
    // checked when count is asked for.
    auto generic = bufferOf(72);
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord"});
    EXPECT_EQ(vertexArray->count(), 0);
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "TestVertex", generic, std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] { vertexArray->count(); });
    EXPECT_CONTAINS(reason, "Array buffer size includes a fractional struct (buffer size: 72, struct size: 16");

    // Both buffers hold whole structs, but 64 / 16 gives 4 and 80 / 16 gives 5, so there is no
    // common count.
    auto two = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord", "color"});
    two->addElement(std::make_shared<MVVertexArrayElement>(
        "TestVertex", bufferOf(64),
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    two->addElement(std::make_shared<MVVertexArrayElement>("TestColor", bufferOf(80),
                                                           std::map<std::string, std::string>{{"color", "color"}}));
    EXPECT_THROW(two->count(), MVInternalInconsistencyException);
    // "color" is no longer free either, so this reason shows that the struct name is checked
    // before the attributes.
    reason = reasonOf<MVInternalInconsistencyException>([&] {
        two->addElement(std::make_shared<MVVertexArrayElement>("TestColor", bufferOf(16),
                                                               std::map<std::string, std::string>{{"color", "color"}}));
    });
    EXPECT_CONTAINS(reason, "Given struct name 'TestColor' already added to this vertex array");

    auto empty = MVVertexArray::vertexArrayWithAttributes({"position", "texcoord"});
    empty->addElement(std::make_shared<MVVertexArrayElement>(
        "TestVertex", bufferOf(0),
        std::map<std::string, std::string>{{"position", "position"}, {"texcoord", "texcoord"}}));
    EXPECT_EQ(empty->count(), 0);

    auto element = MVArrayBuffer::bufferWithType(MVArrayBufferTypeElement, GL_STATIC_DRAW);
    // The empty map would not cover the struct's fields, yet the reason names the buffer type:
    // that check comes first.
    reason = reasonOf<MVInternalInconsistencyException>([&] { MVVertexArrayElement("TestVertex", element, {}); });
    EXPECT_CONTAINS(reason, "Vertex array element can be only composed from generic array buffers");
    reason = reasonOf<MVInternalInconsistencyException>([&] { MVVertexArrayElement("Nothing", generic, {}); });
    EXPECT_CONTAINS(reason, "Given struct name 'Nothing' is not registered as a GPU struct");
    reason = reasonOf<MVInternalInconsistencyException>([] { MVVertexArray::vertexArrayWithAttributes({}); });
    EXPECT_CONTAINS(reason, "Given attributes set must contain at least one attribute");
}

TEST_P(MVVertexArrayTest, BindingRestoresTheOuterVertexArray) {
    auto outer = MVVertexArray::vertexArrayWithAttributes({"a"});
    auto inner = MVVertexArray::vertexArrayWithAttributes({"b"});
    // Asks GL for the binding, independently of what the objects report about themselves.
    auto bound = [] {
        GLint name = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &name);
        return static_cast<GLuint>(name);
    };
    outer->bind();
    inner->bindAndExecute([&] {
        // Binding again while already bound must not overwrite the remembered outer array, or
        // leaving the block would restore inner in place of outer.
        inner->bind();
        EXPECT_EQ(bound(), inner->name());
    });
    EXPECT_EQ(bound(), outer->name());
    EXPECT_FALSE(inner->bound());
    outer->unbind();
    EXPECT_EQ(bound(), 0u);
}

TEST_P(MVVertexArrayTest, UseOnAnotherContextFailsAnAssertion) {
    // Vertex array objects are not shared, even within a share group.
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"a"});
    auto sibling = gputest::makeContext(GetParam(), context->sharegroup());
    MVGLContext::setCurrentContext(sibling);
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] { vertexArray->bind(); });
    EXPECT_CONTAINS(reason, "context that made it");
    EXPECT_FALSE(vertexArray->bound());
    // Back on the context that made the array, it must still work: the refused bind left no state
    // behind.
    MVGLContext::setCurrentContext(context);
    vertexArray->bindAndExecute([&] { EXPECT_TRUE(vertexArray->bound()); });
}

}  // namespace
