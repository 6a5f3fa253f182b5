/*
 * Boxes GLM vectors and matrices as raw struct bytes and reads them back. The six writers differ
 * only in the type whose encoding is used, and the six readers share `unbox`, which fixes what
 * happens when sizes differ.
 */
#include "MVEngine/gpu/MVGLKitValues.h"

#include <algorithm>
#include <cstring>

namespace {

template <class T>
T unbox(const pf::Value& box) {
    // The zero matters: as a scalar it fills a vector, and for a matrix it sets the diagonal and
    // leaves the rest zero.
    T out(0.0f);
    std::string_view bytes = box.structBytes();
    if (bytes.empty()) return out;
    // Copies the smaller size: a boxed vec2 (8 bytes) read as a vec4 (16 bytes) gives x, y, 0, 0.
    std::memcpy(static_cast<void*>(&out), bytes.data(), std::min(bytes.size(), sizeof(T)));
    return out;
}

}  // namespace

pf::Value valueWithGLKVector2(const glm::vec2& v) {
    return pf::Value::fromStruct(v);
}
pf::Value valueWithGLKVector3(const glm::vec3& v) {
    return pf::Value::fromStruct(v);
}
pf::Value valueWithGLKVector4(const glm::vec4& v) {
    return pf::Value::fromStruct(v);
}
pf::Value valueWithGLKMatrix2(const glm::mat2& m) {
    return pf::Value::fromStruct(m);
}
pf::Value valueWithGLKMatrix3(const glm::mat3& m) {
    return pf::Value::fromStruct(m);
}
pf::Value valueWithGLKMatrix4(const glm::mat4& m) {
    return pf::Value::fromStruct(m);
}

glm::vec2 GLKVector2Value(const pf::Value& box) {
    return unbox<glm::vec2>(box);
}
glm::vec3 GLKVector3Value(const pf::Value& box) {
    return unbox<glm::vec3>(box);
}
glm::vec4 GLKVector4Value(const pf::Value& box) {
    return unbox<glm::vec4>(box);
}
glm::mat2 GLKMatrix2Value(const pf::Value& box) {
    return unbox<glm::mat2>(box);
}
glm::mat3 GLKMatrix3Value(const pf::Value& box) {
    return unbox<glm::mat3>(box);
}
glm::mat4 GLKMatrix4Value(const pf::Value& box) {
    return unbox<glm::mat4>(box);
}
