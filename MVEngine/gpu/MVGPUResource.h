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
};
