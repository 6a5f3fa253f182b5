#include "MVEngine/gpu/MVProgram.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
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

// --- Linked programs and their cache

struct MVProgram::Linked {
    unsigned name = 0;
    // Program names belong to the share group they were made in.
    std::weak_ptr<pf::GLSharegroup> sharegroup;
    // The context that linked the program, the only one that draws with it.
    std::weak_ptr<MVGLContext> context;
    std::string vertexSource;
    std::string fragmentSource;
    std::set<std::string> uniforms;
    std::set<std::string> attributes;
    std::map<std::string, MVProgramObject> uniformToObject;
    std::map<std::string, MVProgramObject> attributeToObject;

    // Guards the fields below, which users on several threads touch.
    std::mutex lock;
    // The user whose uniform values GL holds; nullptr when none does.
    const MVProgram* owner = nullptr;
    // The thread that has the program bound, and the users bound there, innermost last.
    std::thread::id holder;
    std::vector<MVProgram*> boundUsers;

    Linked() = default;
    Linked(const Linked&) = delete;
    Linked& operator=(const Linked&) = delete;
    ~Linked() { MVGLDeletionQueue::releaseShared(MVGLObjectType::Program, name, sharegroup); }

    // Compiles and links in the current context; `attributeLocations` fixes the locations of
    // attributes before linking (a private copy keeps those of the program it copies).
    static std::shared_ptr<Linked> link(const std::string& vertexSource, const std::string& fragmentSource,
                                        const std::map<std::string, MVProgramObject>& attributeLocations) {
        auto context = MVGLContext::currentContext();
        MVAssert(context, "Programs need a current context");
        MVShader vertexShader(GL_VERTEX_SHADER, vertexSource);
        MVShader fragmentShader(GL_FRAGMENT_SHADER, fragmentSource);
        auto linked = std::make_shared<Linked>();
        linked->name = glCreateProgram();
        MVGLCheck("Program creation failed");
        linked->sharegroup = context->sharegroup();
        linked->context = context;
        linked->vertexSource = vertexSource;
        linked->fragmentSource = fragmentSource;
        glAttachShader(linked->name, vertexShader.name());
        glAttachShader(linked->name, fragmentShader.name());
        for (const auto& [attribute, object] : attributeLocations)
            glBindAttribLocation(linked->name, object.index, attribute.c_str());
        glLinkProgram(linked->name);
        glDetachShader(linked->name, vertexShader.name());
        glDetachShader(linked->name, fragmentShader.name());
        GLint status = 0;
        glGetProgramiv(linked->name, GL_LINK_STATUS, &status);
        if (!status) MVGLException::raise(kMVGLProgramLinkFailedException, "Shader link failed");
        linked->uniformToObject = linked->reflect(GL_ACTIVE_UNIFORMS);
        linked->attributeToObject = linked->reflect(GL_ACTIVE_ATTRIBUTES);
        for (const auto& entry : linked->uniformToObject) linked->uniforms.insert(entry.first);
        for (const auto& entry : linked->attributeToObject) linked->attributes.insert(entry.first);
        return linked;
    }

    std::map<std::string, MVProgramObject> reflect(GLenum kind) const {
        bool uniform = kind == GL_ACTIVE_UNIFORMS;
        GLint count = 0, maxLength = 0;
        glGetProgramiv(name, kind, &count);
        glGetProgramiv(name, uniform ? GL_ACTIVE_UNIFORM_MAX_LENGTH : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
        std::map<std::string, MVProgramObject> objects;
        std::vector<char> buffer(static_cast<std::size_t>(std::max(maxLength, 1)));
        for (GLint index = 0; index < count; ++index) {
            GLint size = 0;
            GLenum type = 0;
            if (uniform)
                glGetActiveUniform(name, static_cast<GLuint>(index), maxLength, nullptr, &size, &type, buffer.data());
            else
                glGetActiveAttrib(name, static_cast<GLuint>(index), maxLength, nullptr, &size, &type, buffer.data());
            GLint location =
                uniform ? glGetUniformLocation(name, buffer.data()) : glGetAttribLocation(name, buffer.data());
            MVAssert(location != -1, "Failed to retrieve %s location for \"%s\"", uniform ? "uniform" : "attribute",
                     buffer.data());
            MVProgramObject object{static_cast<unsigned>(location), buffer.data(), size, type};
            objects[object.name] = object;
        }
        return objects;
    }
};

namespace {

// The linked programs of each context by their sources. Entries hold their programs for as long as
// the context lives; those of contexts that have gone are dropped (their programs are deleted in
// the share group once their last user goes).
//
// A GL program is shareable, but the software renderer keeps the code it compiles for a program
// (one variant per combination of texture formats and other state) in lists that every context
// drawing with that program links into its own and edits without a lock. Two contexts drawing on
// two threads, one with a variant the other compiled, corrupt each other's lists and crash in a
// later draw. So no linked program is drawn by two contexts: each context links its own.
struct ProgramCache {
    struct Key {
        const void* context;
        std::string vertexSource;
        std::string fragmentSource;
        auto operator<=>(const Key&) const = default;
    };
    std::mutex lock;
    std::map<Key, std::shared_ptr<MVProgram::Linked>> programs;
};

ProgramCache& programCache() {
    static ProgramCache* cache = new ProgramCache();  // never destroyed: programs may outlive statics
    return *cache;
}

}  // namespace

std::shared_ptr<MVProgram> MVProgram::programWithSources(const std::string& vertexSource,
                                                         const std::string& fragmentSource) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Programs need a current context");
    ProgramCache& cache = programCache();
    ProgramCache::Key key{context.get(), vertexSource, fragmentSource};
    auto program = std::make_shared<MVProgram>();
    {
        std::lock_guard guard(cache.lock);
        auto it = cache.programs.find(key);
        if (it != cache.programs.end() && it->second->context.lock() == context) {
            program->linked_ = it->second;
            return program;
        }
    }
    // Linked without the lock: another thread may link the same pair meanwhile, and the first to
    // finish is kept.
    auto linked = Linked::link(vertexSource, fragmentSource, {});
    std::shared_ptr<Linked> dropped;
    {
        std::lock_guard guard(cache.lock);
        std::erase_if(cache.programs, [](const auto& entry) { return entry.second->context.expired(); });
        auto [it, inserted] = cache.programs.try_emplace(key, linked);
        if (!inserted) {
            if (it->second->context.lock() == context) {
                dropped = std::move(linked);
                linked = it->second;
            } else {
                it->second = linked;
            }
        }
    }
    program->linked_ = std::move(linked);
    return program;
}

std::shared_ptr<MVProgram> MVProgram::programSharingLinkedProgram() const {
    auto program = std::make_shared<MVProgram>();
    program->linked_ = linked_;
    return program;
}

bool MVProgram::sharesLinkedProgramWith(const MVProgram& other) const {
    return linked_ && linked_ == other.linked_;
}

MVProgram::~MVProgram() {
    teardown();
}

const std::set<std::string>& MVProgram::uniforms() const {
    return linked_->uniforms;
}
const std::set<std::string>& MVProgram::attributes() const {
    return linked_->attributes;
}
const std::map<std::string, MVProgramObject>& MVProgram::uniformToObject() const {
    return linked_->uniformToObject;
}
const std::map<std::string, MVProgramObject>& MVProgram::attributeToObject() const {
    return linked_->attributeToObject;
}
unsigned MVProgram::name() const {
    return linked_ ? linked_->name : 0;
}

unsigned MVProgram::uniformForName(const std::string& name) const {
    auto it = linked_->uniformToObject.find(name);
    return it == linked_->uniformToObject.end() ? 0 : it->second.index;
}

unsigned MVProgram::attributeForName(const std::string& name) const {
    auto it = linked_->attributeToObject.find(name);
    return it == linked_->attributeToObject.end() ? 0 : it->second.index;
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
    auto it = linked_->uniformToObject.find(name);
    MVAssert(it != linked_->uniformToObject.end(), "Given name '%s' is not a valid uniform in this program",
             name.c_str());
    verifyUniform(it->second, value);
    uniformValues_[name] = value;
    // Binding puts this user's values back when another user's are in GL, the new one among them.
    bool adopted = false;
    bindAndExecute([&] {
        {
            std::lock_guard guard(linked_->lock);
            adopted = linked_->owner == this;
        }
        if (adopted) applyUniformValue(linked_->uniformToObject.at(name), &value);
    });
}

void MVProgram::applyUniformValue(const MVProgramObject& object, const pf::Value* given) {
    // A uniform never set reads zero, as in a freshly linked program.
    static const pf::Value zero(0);
    const pf::Value& value = given ? *given : zero;
    GLint location = static_cast<GLint>(object.index);
    const std::string& name = object.name;
    static const GLfloat zeros[16] = {0};
    if (!given && object.type != GL_FLOAT && object.type != GL_INT && object.type != GL_BOOL &&
        object.type != GL_SAMPLER_2D) {
        switch (object.type) {
            case GL_FLOAT_VEC2:
                glUniform2fv(location, 1, zeros);
                return;
            case GL_FLOAT_VEC3:
                glUniform3fv(location, 1, zeros);
                return;
            case GL_FLOAT_VEC4:
                glUniform4fv(location, 1, zeros);
                return;
            case GL_FLOAT_MAT2:
                glUniformMatrix2fv(location, 1, GL_FALSE, zeros);
                return;
            case GL_FLOAT_MAT3:
                glUniformMatrix3fv(location, 1, GL_FALSE, zeros);
                return;
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(location, 1, GL_FALSE, zeros);
                return;
            default:
                // Types the program cannot set (arrays, other samplers) keep what GL holds.
                return;
        }
    }
    {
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
    }
}

pf::Value MVProgram::objectForKeyedSubscript(const std::string& name) const {
    auto it = linked_->uniformToObject.find(name);
    MVAssert(it != linked_->uniformToObject.end(), "Given name '%s' is not a valid uniform in this program",
             name.c_str());
    // GL holds this user's values once it has bound the program.
    const_cast<MVProgram*>(this)->bindAndExecute([] {});
    const GLuint program = linked_->name;
    const MVProgramObject& object = it->second;
    MVAssert(object.size == 1, "Object '%s' is of an array type, which is currently not supported", name.c_str());
    GLint location = static_cast<GLint>(object.index);
    GLint integers[1] = {0};
    GLfloat floats[16] = {0};
    switch (object.type) {
        case GL_INT:
        case GL_BOOL:
        case GL_SAMPLER_2D:
            glGetUniformiv(program, location, integers);
            return pf::Value(static_cast<int>(integers[0]));
        case GL_FLOAT:
            glGetUniformfv(program, location, floats);
            return pf::Value(floats[0]);
        case GL_FLOAT_VEC2:
            glGetUniformfv(program, location, floats);
            return valueWithMVVector2({floats[0], floats[1]});
        case GL_FLOAT_VEC3:
            glGetUniformfv(program, location, floats);
            return valueWithMVVector3({floats[0], floats[1], floats[2]});
        case GL_FLOAT_VEC4:
            glGetUniformfv(program, location, floats);
            return valueWithMVVector4({floats[0], floats[1], floats[2], floats[3]});
        case GL_FLOAT_MAT2: {
            glm::mat2 m;
            glGetUniformfv(program, location, &m[0][0]);
            return valueWithGLKMatrix2(m);
        }
        case GL_FLOAT_MAT3: {
            glm::mat3 m;
            glGetUniformfv(program, location, &m[0][0]);
            return valueWithGLKMatrix3(m);
        }
        case GL_FLOAT_MAT4: {
            glm::mat4 m;
            glGetUniformfv(program, location, &m[0][0]);
            return valueWithGLKMatrix4(m);
        }
        default:
            MVAssert(false, "Unsupported object type: %d, for name: %s", object.type, name.c_str());
    }
}

void MVProgram::bind() {
    if (bound_) return;
    const auto self = std::this_thread::get_id();
    const auto context = MVGLContext::currentContext();
    bool heldElsewhere = false;
    {
        std::lock_guard guard(linked_->lock);
        heldElsewhere = !linked_->boundUsers.empty() && linked_->holder != self;
        // Drawn in a context other than the one that linked it (see the program cache).
        heldElsewhere = heldElsewhere || linked_->context.lock() != context;
    }
    if (heldElsewhere) {
        // Another thread or another context draws with the shared program; this user takes a copy
        // of its own, linked in the current context, with the attribute locations its vertex arrays
        // were attached to.
        std::shared_ptr<Linked> shared = linked_;
        auto copy = Linked::link(shared->vertexSource, shared->fragmentSource, shared->attributeToObject);
        {
            std::lock_guard guard(shared->lock);
            if (shared->owner == this) shared->owner = nullptr;
        }
        linked_ = std::move(copy);
    }
    {
        std::lock_guard guard(linked_->lock);
        linked_->holder = self;
        linked_->boundUsers.push_back(this);
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram_);
    glUseProgram(linked_->name);
    bound_ = true;
    adoptUniforms();
}

void MVProgram::adoptUniforms() {
    {
        std::lock_guard guard(linked_->lock);
        if (linked_->owner == this) return;
        linked_->owner = this;
    }
    for (const auto& [name, object] : linked_->uniformToObject) {
        auto value = uniformValues_.find(name);
        applyUniformValue(object, value == uniformValues_.end() ? nullptr : &value->second);
    }
}

void MVProgram::releaseHold() {
    MVProgram* outer = nullptr;
    {
        std::lock_guard guard(linked_->lock);
        auto& users = linked_->boundUsers;
        auto it = std::find(users.rbegin(), users.rend(), this);
        if (it != users.rend()) users.erase(std::next(it).base());
        if (!users.empty()) outer = users.back();
    }
    // An outer user of the same program on this thread draws with its own values again.
    if (outer && static_cast<GLuint>(previousProgram_) == linked_->name) outer->adoptUniforms();
}

void MVProgram::unbind() {
    if (!bound_) return;
    glUseProgram(static_cast<GLuint>(previousProgram_));
    releaseHold();
    previousProgram_ = 0;
    bound_ = false;
}

void MVProgram::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    runBound(bound_, block);
}

bool MVProgram::isProgramValid() const {
    glValidateProgram(linked_->name);
    GLint status = 0;
    glGetProgramiv(linked_->name, GL_VALIDATE_STATUS, &status);
    return status != 0;
}

void MVProgram::teardown() {
    if (!linked_) return;
    if (bound_) {
        auto context = MVGLContext::currentContext();
        if (context && context->sharegroup() == linked_->sharegroup.lock())
            unbind();
        else
            releaseHold();
    }
    std::lock_guard guard(linked_->lock);
    if (linked_->owner == this) linked_->owner = nullptr;
}
