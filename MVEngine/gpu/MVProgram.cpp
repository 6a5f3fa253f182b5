#include "MVEngine/gpu/MVProgram.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVShader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVObjCType.h"
#include "MVKit/MVVector.h"

namespace {

// The encodings a value for a uniform of each GL type may have. Values carry only a few of the
// integral encodings, but the lists keep the whole family, as messages show it.
const std::vector<std::string> kIntegralEncodings = {"B", "c", "s", "i", "q", "q", "S", "I", "Q", "Q"};
const std::vector<std::string> kNumericEncodings = {"B", "c", "s", "i", "q", "q", "S", "I", "Q", "Q", "f", "d"};

const std::map<unsigned, std::vector<std::string>>& uniformValueTypes() {
    static const std::map<unsigned, std::vector<std::string>> table = {
        {GL_FLOAT, kNumericEncodings},
        {GL_INT, kIntegralEncodings},
        {GL_BOOL, kIntegralEncodings},
        {GL_SAMPLER_2D, kIntegralEncodings},
        {GL_FLOAT_VEC2, {std::string(pf::StructEncoding<MVVector2>::value)}},
        {GL_FLOAT_VEC3, {std::string(pf::StructEncoding<MVVector3>::value)}},
        {GL_FLOAT_VEC4, {std::string(pf::StructEncoding<MVVector4>::value)}},
        {GL_FLOAT_MAT2, {std::string(pf::StructEncoding<glm::mat2>::value)}},
        {GL_FLOAT_MAT3, {std::string(pf::StructEncoding<glm::mat3>::value)}},
        {GL_FLOAT_MAT4, {std::string(pf::StructEncoding<glm::mat4>::value)}},
    };
    return table;
}

std::string typeEncodingDescription(const std::vector<std::string>& encodings, const std::string& delimiter) {
    std::string text;
    for (const std::string& encoding : encodings) {
        if (!text.empty()) text += delimiter;
        text += encoding;
    }
    return text;
}

}  // namespace

std::string MVStringFromNameSet(const std::set<std::string>& names) {
    std::string text = "{(";
    bool first = true;
    for (const std::string& name : names) {
        text += (first ? "" : ", ") + name;
        first = false;
    }
    return text + ")}";
}

const std::vector<std::string>* MVProgram::acceptedEncodingsForType(unsigned type) {
    auto it = uniformValueTypes().find(type);
    return it == uniformValueTypes().end() ? nullptr : &it->second;
}

std::shared_ptr<MVProgram> MVProgram::programWithSources(const std::string& vertexSource,
                                                         const std::string& fragmentSource) {
    auto program = std::make_shared<MVProgram>();
    program->loadWithSources(vertexSource, fragmentSource);
    return program;
}

MVProgram::~MVProgram() {
    teardown();
}

void MVProgram::loadWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    MVShader vertexShader(GL_VERTEX_SHADER, vertexSource);
    MVShader fragmentShader(GL_FRAGMENT_SHADER, fragmentSource);
    name_ = glCreateProgram();
    MVGLCheck("Program creation failed");
    if (auto context = MVGLContext::currentContext()) sharegroup_ = context->sharegroup();
    vertexShader.attachToProgramAndExecute(
        *this, [&] { fragmentShader.attachToProgramAndExecute(*this, [&] { linkProgram(); }); });
    extractUniformsFromProgram();
    extractAttributesFromProgram();
}

void MVProgram::linkProgram() {
    glLinkProgram(name_);
    GLint status = 0;
    glGetProgramiv(name_, GL_LINK_STATUS, &status);
    if (!status) MVGLException::raise(kMVGLProgramLinkFailedException, "Shader link failed");
}

void MVProgram::extractUniformsFromProgram() {
    GLint count = 0, maxLength = 0;
    glGetProgramiv(name_, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(name_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::map<std::string, MVProgramObject> objects;
    std::vector<char> buffer(static_cast<std::size_t>(std::max(maxLength, 1)));
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name_, static_cast<GLuint>(index), maxLength, nullptr, &size, &type, buffer.data());
        GLint location = glGetUniformLocation(name_, buffer.data());
        if (location == -1) {
            teardown();
            MVAssert(false, "Failed to retrieve uniform location for \"%s\"", buffer.data());
        }
        MVProgramObject object{static_cast<unsigned>(location), buffer.data(), size, type};
        objects[object.name] = object;
    }
    setUniformToObject(std::move(objects));
}

void MVProgram::extractAttributesFromProgram() {
    GLint count = 0, maxLength = 0;
    glGetProgramiv(name_, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(name_, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::map<std::string, MVProgramObject> objects;
    std::vector<char> buffer(static_cast<std::size_t>(std::max(maxLength, 1)));
    for (GLint index = 0; index < count; ++index) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(name_, static_cast<GLuint>(index), maxLength, nullptr, &size, &type, buffer.data());
        GLint location = glGetAttribLocation(name_, buffer.data());
        if (location == -1) {
            teardown();
            MVAssert(false, "Failed to retrieve attribute location for \"%s\"", buffer.data());
        }
        MVProgramObject object{static_cast<unsigned>(location), buffer.data(), size, type};
        objects[object.name] = object;
    }
    setAttributeToObject(std::move(objects));
}

void MVProgram::setUniformToObject(std::map<std::string, MVProgramObject> objects) {
    uniformToObject_ = std::move(objects);
    uniforms_.clear();
    for (const auto& entry : uniformToObject_) uniforms_.insert(entry.first);
}

void MVProgram::setAttributeToObject(std::map<std::string, MVProgramObject> objects) {
    attributeToObject_ = std::move(objects);
    attributes_.clear();
    for (const auto& entry : attributeToObject_) attributes_.insert(entry.first);
}

unsigned MVProgram::uniformForName(const std::string& name) const {
    auto it = uniformToObject_.find(name);
    return it == uniformToObject_.end() ? 0 : it->second.index;
}

unsigned MVProgram::attributeForName(const std::string& name) const {
    auto it = attributeToObject_.find(name);
    return it == attributeToObject_.end() ? 0 : it->second.index;
}

void MVProgram::verifyUniform(const MVProgramObject& object, const pf::Value& value) const {
    MVParameterAssert(object.size == 1, "Object '%s' is of an array type, which is currently not supported",
                      object.name.c_str());
    MVParameterAssert(value.isNumber() || value.isStruct(),
                      "Tried to set uniform '%s' and got class of type %s instead of NSValue", object.name.c_str(),
                      pf::Value::typeName(value.type()));
    // A GL type without a row fails here, before anything reaches GL.
    const std::vector<std::string>& accepted = uniformValueTypes().at(object.type);
    std::string encoding(mv_objCType(value));
    bool valid = false;
    for (const std::string& candidate : accepted) valid = valid || candidate == encoding;
    MVParameterAssert(valid, "Tried to set uniform '%s' and got class containing type %s instead of valid types [%s]",
                      object.name.c_str(), encoding.c_str(), typeEncodingDescription(accepted, ", ").c_str());
}

void MVProgram::setObjectForKeyedSubscript(const pf::Value& value, const std::string& name) {
    auto it = uniformToObject_.find(name);
    MVAssert(it != uniformToObject_.end(), "Given name '%s' is not a valid uniform in this program", name.c_str());
    const MVProgramObject& object = it->second;
    verifyUniform(object, value);
    GLint location = static_cast<GLint>(object.index);
    bindAndExecute([&] {
        switch (object.type) {
            case GL_FLOAT:
                glUniform1f(location, value.floatValue());
                break;
            case GL_INT:
            case GL_BOOL:
            case GL_SAMPLER_2D:
                glUniform1i(location, static_cast<GLint>(value.intValue()));
                break;
            case GL_FLOAT_VEC2: {
                MVVector2 v = MVVector2Value(value);
                glUniform2fv(location, 1, &v.x);
                break;
            }
            case GL_FLOAT_VEC3: {
                MVVector3 v = MVVector3Value(value);
                glUniform3fv(location, 1, &v.x);
                break;
            }
            case GL_FLOAT_VEC4: {
                MVVector4 v = MVVector4Value(value);
                glUniform4fv(location, 1, &v.x);
                break;
            }
            case GL_FLOAT_MAT2: {
                glm::mat2 m = GLKMatrix2Value(value);
                glUniformMatrix2fv(location, 1, GL_FALSE, &m[0][0]);
                break;
            }
            case GL_FLOAT_MAT3: {
                glm::mat3 m = GLKMatrix3Value(value);
                glUniformMatrix3fv(location, 1, GL_FALSE, &m[0][0]);
                break;
            }
            case GL_FLOAT_MAT4: {
                glm::mat4 m = GLKMatrix4Value(value);
                glUniformMatrix4fv(location, 1, GL_FALSE, &m[0][0]);
                break;
            }
            default:
                MVAssert(false, "Unsupported object type: %d, for name: %s", object.type, name.c_str());
        }
    });
}

pf::Value MVProgram::objectForKeyedSubscript(const std::string& name) const {
    auto it = uniformToObject_.find(name);
    MVAssert(it != uniformToObject_.end(), "Given name '%s' is not a valid uniform in this program", name.c_str());
    const MVProgramObject& object = it->second;
    MVAssert(object.size == 1, "Object '%s' is of an array type, which is currently not supported", name.c_str());
    GLint location = static_cast<GLint>(object.index);
    GLint integers[1] = {0};
    GLfloat floats[16] = {0};
    switch (object.type) {
        case GL_INT:
        case GL_BOOL:
        case GL_SAMPLER_2D:
            glGetUniformiv(name_, location, integers);
            return pf::Value(static_cast<int>(integers[0]));
        case GL_FLOAT:
            glGetUniformfv(name_, location, floats);
            return pf::Value(floats[0]);
        case GL_FLOAT_VEC2:
            glGetUniformfv(name_, location, floats);
            return valueWithMVVector2({floats[0], floats[1]});
        case GL_FLOAT_VEC3:
            glGetUniformfv(name_, location, floats);
            return valueWithMVVector3({floats[0], floats[1], floats[2]});
        case GL_FLOAT_VEC4:
            glGetUniformfv(name_, location, floats);
            return valueWithMVVector4({floats[0], floats[1], floats[2], floats[3]});
        case GL_FLOAT_MAT2: {
            glm::mat2 m;
            glGetUniformfv(name_, location, &m[0][0]);
            return valueWithGLKMatrix2(m);
        }
        case GL_FLOAT_MAT3: {
            glm::mat3 m;
            glGetUniformfv(name_, location, &m[0][0]);
            return valueWithGLKMatrix3(m);
        }
        case GL_FLOAT_MAT4: {
            glm::mat4 m;
            glGetUniformfv(name_, location, &m[0][0]);
            return valueWithGLKMatrix4(m);
        }
        default:
            MVAssert(false, "Unsupported object type: %d, for name: %s", object.type, name.c_str());
    }
}

void MVProgram::bind() {
    if (bound_) return;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram_);
    glUseProgram(name_);
    bound_ = true;
}

void MVProgram::unbind() {
    if (!bound_) return;
    glUseProgram(static_cast<GLuint>(previousProgram_));
    previousProgram_ = 0;
    bound_ = false;
}

void MVProgram::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    runBound(bound_, block);
}

bool MVProgram::isProgramValid() const {
    glValidateProgram(name_);
    GLint status = 0;
    glGetProgramiv(name_, GL_VALIDATE_STATUS, &status);
    return status != 0;
}

void MVProgram::teardown() {
    if (!name_) return;
    auto context = MVGLContext::currentContext();
    if (context && context->sharegroup() == sharegroup_.lock()) unbind();
    MVGLDeletionQueue::releaseShared(MVGLObjectType::Program, name_, sharegroup_);
    name_ = 0;
}
