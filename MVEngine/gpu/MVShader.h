#pragma once

#include <functional>
#include <memory>
#include <string>

class MVProgram;

// One compiled GL shader object. Only programs create shaders, and only while they link.
class MVShader {
public:
    // Compiles at once; a failure raises "Shader Compilation Failed Exception".
    MVShader(unsigned type, const std::string& source);
    ~MVShader();
    MVShader(const MVShader&) = delete;
    MVShader& operator=(const MVShader&) = delete;

    unsigned name() const { return name_; }
    unsigned type() const { return type_; }
    MVProgram* boundProgram() const { return boundProgram_; }

    // Attaches to a program unless the shader is attached to one already.
    void attachToProgram(MVProgram& program);
    void detach();
    // Attached around the block when it was attached to no program; otherwise only runs it.
    void attachToProgramAndExecute(MVProgram& program, const std::function<void()>& block);

private:
    void compileSource(const std::string& source);

    unsigned name_ = 0;
    unsigned type_ = 0;
    MVProgram* boundProgram_ = nullptr;
};
