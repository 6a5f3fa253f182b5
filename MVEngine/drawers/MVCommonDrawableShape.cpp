/*
 * Gives shapes their common GPU side: vertices collected on the CPU in a shadow list and a stroke
 * list are uploaded and drawn as plain triangles. Creation finds or makes the program, then the
 * buffer, then the drawing context that ties them together. A draw sets the projection, uploads
 * both lists, writes modelview and opacity, and draws with source-over blending. Programs are
 * shared through a cache guarded by a lock, while each shape keeps its own uniform values.
 */
#include "MVEngine/drawers/MVCommonDrawableShape.h"

#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <mutex>
#include <typeindex>

#include "MVEngine/drawers/MVCommonDrawableShapeVsh.h"
#include "MVEngine/drawers/MVDrawingFrame.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/drawers/MVShapeDrawerPathShapeFsh.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVAssert.h"

// The field names double as shader attribute names, so they must match the list in
// vertexShaderAttributes.
MV_REGISTER_GPU_STRUCT(MVCommonDrawableShapeVertex,
                       MV_GPU_STRUCT_FIELD(MVCommonDrawableShapeVertex, position, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVCommonDrawableShapeVertex, offset, "MVVector2"),
                       MV_GPU_STRUCT_FIELD(MVCommonDrawableShapeVertex, lineBounds, "MVVector4"),
                       MV_GPU_STRUCT_FIELD(MVCommonDrawableShapeVertex, shadowBounds, "MVVector4"),
                       MV_GPU_STRUCT_FIELD(MVCommonDrawableShapeVertex, color, "MVVector4"),
                       MV_GPU_STRUCT_FIELD(MVCommonDrawableShapeVertex, shadowColor, "MVVector4"));

void MVAddShadowVertex(const MVCommonDrawableShapeVertex& vertex, MVCommonDrawableShapeVertices* shadowVertices) {
    MVParameterAssert(shadowVertices);
    MVCommonDrawableShapeVertex shadow = vertex;
    // All four components are cleared because colours are premultiplied: with alpha 0 but red left
    // at 1, source-over blending would still add red.
    shadow.color = {0, 0, 0, 0};
    shadowVertices->push_back(shadow);
}

void MVAddStrokeVertex(const MVCommonDrawableShapeVertex& vertex, MVCommonDrawableShapeVertices* strokeVertices) {
    MVParameterAssert(strokeVertices);
    MVCommonDrawableShapeVertex stroke = vertex;
    stroke.shadowColor = {0, 0, 0, 0};
    strokeVertices->push_back(stroke);
}

void MVAddSegment(const MVCommonDrawableShapeSegment& segment, MVCommonDrawableShapeVertices* strokeVertices,
                  MVCommonDrawableShapeVertices* shadowVertices) {
    MVParameterAssert(strokeVertices);
    // Both triangles share the diagonal 1-2 and wind the same way, so the quad faces one side as a
    // whole. Without an index buffer a segment takes six vertices per list, or 2 * 6 * 80 = 960
    // bytes with its shadow.
    static constexpr std::size_t kTriangles[] = {0, 1, 2, 1, 3, 2};
    // A null shadow list means the segment has no shadow; the stroke list is required.
    if (shadowVertices)
        for (std::size_t i : kTriangles) MVAddShadowVertex(segment[i], shadowVertices);
    for (std::size_t i : kTriangles) MVAddStrokeVertex(segment[i], strokeVertices);
}

namespace {

// Programs belong to a sharegroup, so the cache keeps one per shape class and sharegroup; entries
// of sharegroups that are gone are dropped (their programs went with the sharegroup).
struct ProgramCacheEntry {
    std::type_index shapeClass;
    // Compared for identity only and not dereferenced, as the sharegroup may be gone by then.
    const pf::GLSharegroup* sharegroup;
    // Tells when the sharegroup has died. Without it, a new sharegroup allocated at the old
    // address would match this entry and be handed a program that no longer exists.
    std::weak_ptr<pf::GLSharegroup> liveSharegroup;
    std::shared_ptr<MVProgram> program;
};

// Callers hold programCacheLock() for as long as they use the returned reference.
std::vector<ProgramCacheEntry>& programCache() {
    static std::vector<ProgramCacheEntry> cache;
    return cache;
}

// Shapes are made on any thread that has a context.
std::mutex& programCacheLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void MVCommonDrawableShape::clearPrograms() {
    std::lock_guard guard(programCacheLock());
    // Drops only the cache's own references; the next shape of each class makes its program again.
    programCache().clear();
}

void MVCommonDrawableShape::initWithParams(const std::shared_ptr<MVShapeDrawerParams>& params) {
    // The copy keeps later changes to the caller's parameters from reaching this shape.
    params_ = params ? params->copy() : std::make_shared<MVShapeDrawerParams>();
    setOpacity(defaultOpacity());
    // The order matters: the drawing context asserts that the program and the buffer exist. The
    // steps also need the finished object, because cachedProgram depends on its dynamic class and
    // on the createProgram override.
    program_ = cachedProgram();
    arrayBuffer_ = createArrayBuffer();
    context_ = createDrawingContext();
}

std::shared_ptr<MVProgram> MVCommonDrawableShape::cachedProgram() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Shapes are made with a current context");
    // On a polymorphic object typeid yields the most derived class, so each subclass gets an entry
    // of its own.
    const std::type_index shapeClass(typeid(*this));
    const pf::GLSharegroup* sharegroup = context->sharegroup().get();
    // Each shape is a user of its own of the cached program, so that the uniforms and bindings of
    // shapes drawn on different threads stay apart.
    {
        std::lock_guard guard(programCacheLock());
        auto& cache = programCache();
        // Must come before the search, so that an address reused by a new sharegroup cannot match
        // a dead entry.
        std::erase_if(cache, [](const ProgramCacheEntry& entry) { return entry.liveSharegroup.expired(); });
        for (const ProgramCacheEntry& entry : cache)
            if (entry.shapeClass == shapeClass && entry.sharegroup == sharegroup)
                return entry.program->programSharingLinkedProgram();
    }
    // Made without the lock: making a program may take long, and takes other locks.
    std::shared_ptr<MVProgram> program = createProgram();
    // Two threads that miss together each make a program and add an entry; later searches take the
    // first match, and the other program still serves the shape it was made for.
    std::lock_guard guard(programCacheLock());
    programCache().push_back({shapeClass, sharegroup, context->sharegroup(), program});
    // Even the first shape gets a sharing copy, so the cached program itself is not the one whose
    // uniforms a shape sets.
    return program->programSharingLinkedProgram();
}

// There is no default program: a subclass must override this before initWithParams can succeed.
std::shared_ptr<MVProgram> MVCommonDrawableShape::createProgram() {
    MVMethodNotImplemented();
}

std::string MVCommonDrawableShape::vertexShaderStructName() const {
    return "MVCommonDrawableShapeVertex";
}

std::vector<std::string> MVCommonDrawableShape::vertexShaderAttributes() const {
    return {"position", "offset", "lineBounds", "shadowBounds", "color", "shadowColor"};
}

std::map<std::string, std::string> MVCommonDrawableShape::attributeMapFromArray(
    const std::vector<std::string>& attributes) {
    std::map<std::string, std::string> map;
    // Maps each attribute to the struct field of the same name, so a subclass that changes the
    // struct or the attribute list has to keep the names equal.
    for (const std::string& attribute : attributes) map[attribute] = attribute;
    return map;
}

std::shared_ptr<MVArrayBuffer> MVCommonDrawableShape::createArrayBuffer() {
    // Stream usage suits contents that are uploaded anew for each draw.
    return MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STREAM_DRAW);
}

std::shared_ptr<MVDrawingContext> MVCommonDrawableShape::createDrawingContext() {
    MVAssert(program_, "Program must be initialized before creating the drawing context");
    return std::make_shared<MVDrawingContext>(program_, createVertexArray());
}

std::shared_ptr<MVVertexArray> MVCommonDrawableShape::createVertexArray() {
    MVAssert(arrayBuffer_, "Array buffer must be initialized before creating the vertex array");
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes(vertexShaderAttributes());
    vertexArray->addElement(createVertexArrayElementWithArrayBuffer(arrayBuffer_));
    return vertexArray;
}

std::shared_ptr<MVVertexArrayElement> MVCommonDrawableShape::createVertexArrayElementWithArrayBuffer(
    const std::shared_ptr<MVArrayBuffer>& arrayBuffer) {
    return std::make_shared<MVVertexArrayElement>(vertexShaderStructName(), arrayBuffer,
                                                  attributeMapFromArray(vertexShaderAttributes()));
}

namespace {

MVArrayBuffer::Bytes bytesOf(const MVCommonDrawableShapeVertices& vertices) {
    // Only a view: the list must stay alive and unchanged until the upload is done. An empty list
    // gives length 0, and sizeof does not evaluate its operand, so no element is accessed.
    return {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(vertices[0])};
}

}  // namespace

void MVCommonDrawableShape::updateBuffer() {
    // Triangles are drawn in buffer order, which puts strokes over shadows. With one segment in
    // each list, the shadows fill bytes 0 to 479 and the strokes start at 480.
    arrayBuffer_->setDataWithConcatenatedData({bytesOf(shadowVertices_), bytesOf(strokeVertices_)});
}

void MVCommonDrawableShape::drawInFramebufferWithSize(cv::Size2d framebufferSize) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    // One flag picks both projection and winding, and the two must agree: a projection that
    // mirrors one axis turns counter-clockwise triangles clockwise.
    const bool renderingToScreen = context->renderingToScreen();
    if (renderingToScreen)
        setProjectionForScreenFramebufferWithSize(framebufferSize);
    else
        setProjectionForFramebufferWithSize(framebufferSize);
    drawWithClockwiseFrontFacingPolygons(renderingToScreen);
}

void MVCommonDrawableShape::setProjectionForFramebufferWithSize(cv::Size2d size) {
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(MVDrawingFrameProjection(size, false)),
                                         MVCommonDrawableShapeVsh::projection());
}

void MVCommonDrawableShape::setProjectionForScreenFramebufferWithSize(cv::Size2d size) {
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(MVDrawingFrameProjection(size, true)),
                                         MVCommonDrawableShapeVsh::projection());
}

void MVCommonDrawableShape::setUniforms() {
    // glm multiplies on the right, so a vertex is first rotated about the shape's local origin and
    // then moved. With a quarter turn (the angle is in radians) and translation (10, 5), the point
    // (1, 0) goes to (0, 1) and ends at (10, 6).
    glm::mat4 modelview = glm::translate(
        glm::mat4(1.0f), glm::vec3(static_cast<float>(translation_.x), static_cast<float>(translation_.y), 0));
    modelview = glm::rotate(modelview, static_cast<float>(rotationAngle_), glm::vec3(0, 0, 1));
    program_->setObjectForKeyedSubscript(valueWithGLKMatrix4(modelview), MVCommonDrawableShapeVsh::modelview());
    program_->setObjectForKeyedSubscript(pf::Value(opacity()), MVShapeDrawerPathShapeFsh::opacity());
}

void MVCommonDrawableShape::drawWithClockwiseFrontFacingPolygons(bool clockwise) {
    // Uploading at each draw is what makes vertices appended since the last one appear.
    updateBuffer();
    drawBuffer(clockwise);
}

// Draws what the buffer already holds; the upload and the projection must have been done before.
void MVCommonDrawableShape::drawBuffer(bool clockwise) {
    setUniforms();
    // Shapes hold premultiplied colour and are laid over what the framebuffer holds.
    auto context = MVGLContext::currentContext();
    MVRenderState::sourceOver().executeInScope(*context, [&] {
        context->setClockwiseFrontFacingPolygons(clockwise);
        // context_ is this shape's own drawing context, with its program and vertex array, whereas
        // context is the thread's current GL context that holds the render state.
        context_->drawWithMode(GL_TRIANGLES);
    });
}
