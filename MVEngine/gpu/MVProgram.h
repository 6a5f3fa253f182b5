#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "MVEngine/gpu/MVGPUResource.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

namespace pf {
class GLSharegroup;
}

// One active uniform or attribute of a linked program.
struct MVProgramObject {
    // The location GL gives for the name (not the index used to enumerate).
    unsigned index = 0;
    std::string name;
    int size = 1;
    unsigned type = 0;
};

// A GL program linked from a vertex and a fragment shader, driven by name: uniforms are set and
// read as boxed values whose type is checked against the uniform's GL type before any GL call,
// and attribute locations are handed to vertex arrays. Used on one thread at a time with a current
// context of the program's sharegroup.
//
// Linked programs are cached per context: every MVProgram made from the same pair of sources
// (after a factory's insertions) in one context is a user of one GL program, compiled and linked
// once and kept as long as the context. Other contexts of the share group link their own: the
// software renderer cannot have two contexts draw with one program (see the cache). Sharing is
// safe by three rules:
// - Uniform values belong to the user. Each user records the values set through it; when a user
//   binds (or sets a uniform of) the GL program after another user did, it puts all its values
//   back first, and the uniforms it never set read zero, as in a program of its own.
// - A GL program is bound by one thread at a time. A user that binds it while another thread has
//   it bound links a private copy for itself (with the same attribute locations, so its vertex
//   arrays stay valid) and keeps using that copy.
// - A GL program is drawn only by the context that linked it. A user bound in another context of
//   the share group links a copy of its own there, in the same way.
class MVProgram : public pf::Object, public MVGPUResource {
public:
    // The current context's linked program for the sources, compiled, linked and reflected the first time
    // they are asked for; failures raise the GPU core's exceptions. Needs a current context.
    static std::shared_ptr<MVProgram> programWithSources(const std::string& vertexSource,
                                                         const std::string& fragmentSource);
    // Another user of the same linked program, with no uniform values set yet.
    std::shared_ptr<MVProgram> programSharingLinkedProgram() const;
    // Whether both use one GL program now.
    bool sharesLinkedProgramWith(const MVProgram& other) const;
    ~MVProgram() override;

    // Sets a uniform from a number, a kit vector box or a GL matrix box (program[name] = value).
    void setObjectForKeyedSubscript(const pf::Value& value, const std::string& name);
    // The uniform's current value, read from GL.
    pf::Value objectForKeyedSubscript(const std::string& name) const;
    // The values set through this user, by uniform name.
    const std::map<std::string, pf::Value>& uniformValues() const { return uniformValues_; }

    const std::set<std::string>& uniforms() const;
    const std::set<std::string>& attributes() const;
    const std::map<std::string, MVProgramObject>& uniformToObject() const;
    const std::map<std::string, MVProgramObject>& attributeToObject() const;
    bool containsUniform(const std::string& name) const { return uniformToObject().count(name) > 0; }
    bool containsAttribute(const std::string& name) const { return attributeToObject().count(name) > 0; }
    // The location; 0 for a name the program does not have.
    unsigned uniformForName(const std::string& name) const;
    unsigned attributeForName(const std::string& name) const;

    void bind() override;
    void unbind() override;
    void bindAndExecute(const std::function<void()>& block) override;
    unsigned name() const override;
    bool bound() const { return bound_; }
    int previousProgram() const { return previousProgram_; }

    bool isProgramValid() const;

    // The accepted type encodings of a GL uniform type, in table order; empty for a type without
    // a row.
    static const std::vector<std::string>* acceptedEncodingsForType(unsigned type);

    MVProgram() = default;

    // The linked GL program and its reflection, shared by its users.
    struct Linked;

private:
    void verifyUniform(const MVProgramObject& object, const pf::Value& value) const;
    // Makes the GL program hold this user's uniform values; the program is bound.
    void adoptUniforms();
    // Sets the uniform in the bound GL program; nullptr sets it to zero.
    void applyUniformValue(const MVProgramObject& object, const pf::Value* value);
    void releaseHold();
    void teardown();

    std::shared_ptr<Linked> linked_;
    // The values set through this user, by uniform name.
    std::map<std::string, pf::Value> uniformValues_;
    bool bound_ = false;
    int previousProgram_ = 0;
};

// A set of names for messages: "{(a, b)}".
std::string MVStringFromNameSet(const std::set<std::string>& names);
