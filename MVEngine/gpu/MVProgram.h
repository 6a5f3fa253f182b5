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
class MVProgram : public pf::Object, public MVGPUResource {
public:
    // Compiles, links and reflects; failures raise the GPU core's exceptions.
    static std::shared_ptr<MVProgram> programWithSources(const std::string& vertexSource,
                                                         const std::string& fragmentSource);
    ~MVProgram() override;

    // Sets a uniform from a number, a kit vector box or a GL matrix box (program[name] = value).
    void setObjectForKeyedSubscript(const pf::Value& value, const std::string& name);
    // The uniform's current value, read from GL.
    pf::Value objectForKeyedSubscript(const std::string& name) const;

    const std::set<std::string>& uniforms() const { return uniforms_; }
    const std::set<std::string>& attributes() const { return attributes_; }
    const std::map<std::string, MVProgramObject>& uniformToObject() const { return uniformToObject_; }
    const std::map<std::string, MVProgramObject>& attributeToObject() const { return attributeToObject_; }
    bool containsUniform(const std::string& name) const { return uniformToObject_.count(name) > 0; }
    bool containsAttribute(const std::string& name) const { return attributeToObject_.count(name) > 0; }
    // The location; 0 for a name the program does not have.
    unsigned uniformForName(const std::string& name) const;
    unsigned attributeForName(const std::string& name) const;

    void bind() override;
    void unbind() override;
    void bindAndExecute(const std::function<void()>& block) override;
    unsigned name() const override { return name_; }
    bool bound() const { return bound_; }
    int previousProgram() const { return previousProgram_; }

    bool isProgramValid() const;

    // The accepted type encodings of a GL uniform type, in table order; empty for a type without
    // a row.
    static const std::vector<std::string>* acceptedEncodingsForType(unsigned type);

    MVProgram() = default;

private:
    void loadWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    void linkProgram();
    void extractUniformsFromProgram();
    void extractAttributesFromProgram();
    void setUniformToObject(std::map<std::string, MVProgramObject> objects);
    void setAttributeToObject(std::map<std::string, MVProgramObject> objects);
    void verifyUniform(const MVProgramObject& object, const pf::Value& value) const;
    void teardown();

    unsigned name_ = 0;
    // Program names belong to the sharegroup they were made in: the program is deleted only while
    // a context of that group is current (a gone group took its programs with it).
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
    bool bound_ = false;
    int previousProgram_ = 0;
    std::set<std::string> uniforms_;
    std::set<std::string> attributes_;
    std::map<std::string, MVProgramObject> uniformToObject_;
    std::map<std::string, MVProgramObject> attributeToObject_;
};

// A set of names for messages: "{(a, b)}".
std::string MVStringFromNameSet(const std::set<std::string>& names);
