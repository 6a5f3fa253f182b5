#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "MVEngine/gpu/MVGPUResource.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

namespace pf {
class GLSharegroup;
}

// Binding targets of array buffers: vertex data and index data.
inline constexpr unsigned MVArrayBufferTypeGeneric = 0x8892;  // GL_ARRAY_BUFFER
inline constexpr unsigned MVArrayBufferTypeElement = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER

// One GL buffer object. New contents replace the old ones whole: stream buffers, and dynamic
// buffers whose size stays, are respecified empty and written through a mapping; other dynamic
// buffers and static ones get one upload with the bytes, and a static buffer accepts data once.
class MVArrayBuffer : public pf::Object, public MVGPUResource {
public:
    using Bytes = std::span<const std::uint8_t>;

    // The usage must be GL_STATIC_DRAW, GL_STREAM_DRAW or GL_DYNAMIC_DRAW; the type is not checked.
    static std::shared_ptr<MVArrayBuffer> bufferWithType(unsigned type, unsigned usage);
    ~MVArrayBuffer() override;

    void setData(Bytes data) { setDataWithConcatenatedData({data}); }
    template <class T>
    void setData(const std::vector<T>& elements) {
        setData(Bytes(reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size() * sizeof(T)));
    }
    // The contents become the pieces one after another; pieces without bytes change nothing.
    void setDataWithConcatenatedData(const std::vector<Bytes>& pieces);
    // A copy of the contents, read through a mapping.
    pf::Data data();

    unsigned name() const override { return name_; }
    unsigned usage() const { return usage_; }
    unsigned type() const { return type_; }
    std::size_t size() const { return size_; }
    bool bound() const { return bound_; }
    int previousBuffer() const { return previousBuffer_; }

    void bind() override;
    void unbind() override;
    void bindAndExecute(const std::function<void()>& block) override;

    MVArrayBuffer() = default;

private:
    void createBufferWithSize(std::size_t size);
    void createBufferWithBufferData(Bytes data);
    void updateBufferWithMapping(const std::vector<Bytes>& pieces);
    void unmapBuffer();

    unsigned name_ = 0;
    // Buffer names belong to the share group they were made in.
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
    unsigned usage_ = 0;
    unsigned type_ = 0;
    std::size_t size_ = 0;
    bool bound_ = false;
    int previousBuffer_ = 0;
};

// An element buffer with the GL type of its indices.
class MVIndicesArray {
public:
    // The buffer must be an element buffer; the index type is not checked.
    MVIndicesArray(unsigned type, std::shared_ptr<MVArrayBuffer> arrayBuffer);
    // Unsigned int indices in a new static element buffer.
    static std::shared_ptr<MVIndicesArray> withIndices(const std::vector<std::uint32_t>& indices);

    const std::shared_ptr<MVArrayBuffer>& arrayBuffer() const { return arrayBuffer_; }
    unsigned type() const { return type_; }
    // Whole indices in the buffer; 0 for an index type without a size.
    std::size_t count() const;
    // 1, 2 or 4 for the unsigned byte, short and int types, else 0.
    static std::size_t elementSizeForType(unsigned type);

private:
    unsigned type_;
    std::shared_ptr<MVArrayBuffer> arrayBuffer_;
};
