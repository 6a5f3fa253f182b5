#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "platform/foundation/Value.h"

// GL math values (GLM's vectors and column-major matrices) boxed in values under fixed type
// encodings; this is how matrices travel to programs as uniform values. The readers copy the
// stored bytes out without looking at the encoding: a box is read as the type it was made from.

template <>
struct pf::StructEncoding<glm::vec2> {
    static constexpr std::string_view value = "(_GLKVector2={?=ff}{?=ff}[2f])";
};
template <>
struct pf::StructEncoding<glm::vec3> {
    static constexpr std::string_view value = "(_GLKVector3={?=fff}{?=fff}{?=fff}[3f])";
};
template <>
struct pf::StructEncoding<glm::vec4> {
    static constexpr std::string_view value = "(_GLKVector4={?=ffff}{?=ffff}{?=ffff}[4f])";
};
template <>
struct pf::StructEncoding<glm::mat2> {
    static constexpr std::string_view value = "(_GLKMatrix2={?=ffff}[2[2f]][4f])";
};
template <>
struct pf::StructEncoding<glm::mat3> {
    static constexpr std::string_view value = "(_GLKMatrix3={?=fffffffff}[9f])";
};
template <>
struct pf::StructEncoding<glm::mat4> {
    static constexpr std::string_view value = "(_GLKMatrix4={?=ffffffffffffffff}[16f])";
};

pf::Value valueWithGLKVector2(const glm::vec2& v);
pf::Value valueWithGLKVector3(const glm::vec3& v);
pf::Value valueWithGLKVector4(const glm::vec4& v);
pf::Value valueWithGLKMatrix2(const glm::mat2& m);
pf::Value valueWithGLKMatrix3(const glm::mat3& m);
pf::Value valueWithGLKMatrix4(const glm::mat4& m);

// Zero-filled (not identity) when the box holds fewer bytes or is not a boxed struct.
glm::vec2 GLKVector2Value(const pf::Value& box);
glm::vec3 GLKVector3Value(const pf::Value& box);
glm::vec4 GLKVector4Value(const pf::Value& box);
glm::mat2 GLKMatrix2Value(const pf::Value& box);
glm::mat3 GLKMatrix3Value(const pf::Value& box);
glm::mat4 GLKMatrix4Value(const pf::Value& box);
