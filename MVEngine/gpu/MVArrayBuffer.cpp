/*
 * Owns a GL buffer name and fills, reads and binds it, choosing the upload path by usage. Uploads
 * and reads run inside bindAndExecute(), because the GL calls act on whatever is bound to the
 * target. The stored size drives the logic: zero means never filled, and otherwise it gives the
 * range to map and tells whether a dynamic buffer can be rewritten at the same length. Creating,
 * mapping and unmapping need a current context, while destruction can happen without one. The
 * indices wrapper adds an element type to such a buffer and derives the index count from its size.
 */
#include "MVEngine/gpu/MVArrayBuffer.h"

#include <cstring>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVGLContext> requireBufferContext() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Buffers need a current context");
    return context;
}

// Gives the query that matches a binding target; any type other than the element one is treated as
// a vertex buffer.
GLenum bindingOf(unsigned type) {
    return type == MVArrayBufferTypeElement ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING;
}

}  // namespace

std::shared_ptr<MVArrayBuffer> MVArrayBuffer::bufferWithType(unsigned type, unsigned usage) {
    MVAssert(usage == 0x88E4 || usage == 0x88E0 || usage == 0x88E8,
             "Usage is not one of {GL_STATIC_DRAW, GL_STREAM_DRAW, GL_DYNAMIC_DRAW}");
    auto buffer = std::make_shared<MVArrayBuffer>();
    // The share group is recorded before the name is generated, so a missing context stops
    // creation before any GL object exists.
    buffer->sharegroup_ = requireBufferContext()->sharegroup();
    glGenBuffers(1, &buffer->name_);
    MVGLCheck("Failed generating buffer");
    buffer->type_ = type;
    buffer->usage_ = usage;
    return buffer;
}

MVArrayBuffer::~MVArrayBuffer() {
    if (!name_) return;
    auto context = MVGLContext::currentContext();
    // The previous binding can be restored only where this buffer's names are valid. In another
    // share group, or with no context, the same numbers would mean other buffers or nothing, so
    // the GL call is skipped.
    if (context && context->sharegroup() == sharegroup_.lock()) unbind();
    // The name goes to the deletion queue along with its share group, since the last reference may
    // be dropped where that group is not current.
    MVGLDeletionQueue::releaseShared(MVGLObjectType::Buffer, name_, sharegroup_);
}

void MVArrayBuffer::setDataWithConcatenatedData(const std::vector<Bytes>& pieces) {
    std::size_t length = 0;
    for (const Bytes& piece : pieces) length += piece.size();
    // Empty input leaves contents and size as they were, and does not use up the single upload of
    // a static buffer.
    if (length == 0) return;
    bindAndExecute([&] {
        switch (usage_) {
            case GL_STREAM_DRAW:
                createBufferWithSize(length);
                updateBufferWithMapping(pieces);
                break;
            case GL_DYNAMIC_DRAW:
                // A 64-byte dynamic buffer given 64 bytes is respecified and mapped; given 96 it
                // falls through to a plain upload. The first fill takes that route too, because
                // the stored size is still 0.
                if (size_ == length) {
                    createBufferWithSize(length);
                    updateBufferWithMapping(pieces);
                    break;
                }
                [[fallthrough]];
            default: {
                // Dynamic buffers reach this branch as well, so the usage has to be tested along
                // with the size.
                if (usage_ == GL_STATIC_DRAW && size_ != 0)
                    MVGLException::raise(kMVGLArrayBufferDisallowsStaticBufferUpdateException,
                                         "Tried to update a GL_STATIC_DRAW buffer");
                // A single piece is uploaded directly; several must first be joined, because
                // glBufferData reads one contiguous block.
                if (pieces.size() == 1) {
                    createBufferWithBufferData(pieces.front());
                    break;
                }
                std::vector<std::uint8_t> joined;
                joined.reserve(length);
                for (const Bytes& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
                createBufferWithBufferData(joined);
            }
        }
    });
}

void MVArrayBuffer::createBufferWithSize(std::size_t size) {
    glBufferData(type_, static_cast<GLsizeiptr>(size), nullptr, usage_);
    // Must be set before updateBufferWithMapping(), which maps exactly this many bytes.
    size_ = size;
}

void MVArrayBuffer::createBufferWithBufferData(Bytes data) {
    glBufferData(type_, static_cast<GLsizeiptr>(data.size()), data.data(), usage_);
    size_ = data.size();
}

void MVArrayBuffer::updateBufferWithMapping(const std::vector<Bytes>& pieces) {
    void* mapped = nullptr;
    requireBufferContext()->executeForOpenGLES2(
        [&] { mapped = MVGLExtensionFunctions::shared().mapBufferOES(type_, GL_WRITE_ONLY_OES); },
        [&] {
            // The old contents may be discarded because the pieces add up to the full size and
            // overwrite every byte.
            mapped = glMapBufferRange(type_, 0, static_cast<GLsizeiptr>(size_),
                                      GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        });
    if (!mapped) {
        // A pending GL error is checked first, so that the more general exception below is left
        // for a null pointer without one.
        MVGLCheck("Failed mapping buffer to memory");
        MVGLException::raise(kMVGLArrayBufferMappingFailedException, "glMapBuffer[OES|Range]() returned NULL pointer");
    }
    std::size_t offset = 0;
    for (const Bytes& piece : pieces) {
        // An empty piece may carry a null pointer, which memcpy must not receive even for zero
        // bytes. Pieces of 16 and 8 bytes land at offsets 0 and 16.
        if (!piece.empty()) std::memcpy(static_cast<std::uint8_t*>(mapped) + offset, piece.data(), piece.size());
        offset += piece.size();
    }
    unmapBuffer();
}

void MVArrayBuffer::unmapBuffer() {
    GLboolean result = GL_FALSE;
    requireBufferContext()->executeForOpenGLES2([&] { result = MVGLExtensionFunctions::shared().unmapBufferOES(type_); },
                                          [&] { result = glUnmapBuffer(type_); });
    // GL returns false when the store was corrupted while mapped; the contents are then undefined
    // and have to be uploaded again.
    if (result == GL_FALSE)
        MVGLException::raise(kMVGLArrayBufferMappingFailedException, "glUnmapBuffer[OES]() returned GL_FALSE");
}

pf::Data MVArrayBuffer::data() {
    pf::Data bytes;
    // GL rejects a mapping of zero length, so an unfilled buffer returns empty data without
    // touching GL.
    if (size_ == 0) return bytes;
    bindAndExecute([&] {
        void* mapped = nullptr;
        requireBufferContext()->executeForOpenGLES2(
            [&] {
                mapped = MVGLExtensionFunctions::shared().mapBufferRangeEXT(type_, 0, static_cast<GLsizeiptr>(size_),
                                                                            GL_MAP_READ_BIT_EXT);
            },
            [&] { mapped = glMapBufferRange(type_, 0, static_cast<GLsizeiptr>(size_), GL_MAP_READ_BIT); });
        if (!mapped) {
            MVGLCheck("Failed mapping buffer to memory");
            MVGLException::raise(kMVGLArrayBufferMappingFailedException,
                                 "glMapBufferRange[EXT]() returned NULL pointer");
        }
        const auto* begin = static_cast<const std::uint8_t*>(mapped);
        // The bytes are copied out before unmapping, which invalidates the pointer.
        bytes.assign(begin, begin + size_);
        unmapBuffer();
    });
    return bytes;
}

void MVArrayBuffer::bind() {
    // A repeated bind must not query again, or the buffer would record itself as the previous one.
    // Binds are not counted: one unbind() ends them all.
    if (bound_) return;
    glGetIntegerv(bindingOf(type_), &previousBuffer_);
    glBindBuffer(type_, name_);
    bound_ = true;
}

void MVArrayBuffer::unbind() {
    if (!bound_) return;
    glBindBuffer(type_, static_cast<GLuint>(previousBuffer_));
    previousBuffer_ = 0;
    bound_ = false;
}

void MVArrayBuffer::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    runBound(bound_, block);
}

std::shared_ptr<MVIndicesArray> MVIndicesArray::withIndices(const std::vector<std::uint32_t>& indices) {
    auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeElement, GL_STATIC_DRAW);
    // Six indices make 24 bytes, from which count() gets 6 again. An empty list leaves the buffer
    // unfilled and the count 0.
    buffer->setData(indices);
    return std::make_shared<MVIndicesArray>(GL_UNSIGNED_INT, buffer);
}

MVIndicesArray::MVIndicesArray(unsigned type, std::shared_ptr<MVArrayBuffer> arrayBuffer)
    : type_(type), arrayBuffer_(std::move(arrayBuffer)) {
    MVParameterAssert(arrayBuffer_);
    MVParameterAssert(arrayBuffer_->type() == MVArrayBufferTypeElement);
}

std::size_t MVIndicesArray::count() const {
    std::size_t elementSize = elementSizeForType(type_);
    // Integer division drops a trailing partial index: 7 bytes of shorts count as 3. The test for
    // 0 avoids dividing by an unknown type's size.
    return elementSize ? arrayBuffer_->size() / elementSize : 0;
}

std::size_t MVIndicesArray::elementSizeForType(unsigned type) {
    switch (type) {
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_UNSIGNED_INT:
            return 4;
        default:
            return 0;
    }
}
