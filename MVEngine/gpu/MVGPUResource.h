#pragma once

#include <functional>

// A bindable GL object. bind() records the binding it replaces and unbind() restores it;
// bindAndExecute() binds and unbinds only when the object is not bound yet.
class MVGPUResource {
public:
    virtual ~MVGPUResource() = default;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual void bindAndExecute(const std::function<void()>& block) = 0;
    // The GL object name.
    virtual unsigned name() const = 0;

protected:
    // The shared body of bindAndExecute(): an object already bound only runs the block; otherwise
    // it is bound around the block and unbound again, also when the block throws.
    void runBound(bool alreadyBound, const std::function<void()>& block) {
        if (alreadyBound) {
            block();
            return;
        }
        bind();
        try {
            block();
        } catch (...) {  // unbinds the resource, then passes the exception on
            unbind();
            throw;
        }
        unbind();
    }
};
