#pragma once

#include <exception>
#include <string>

// Base of the exceptions that the kit, the engine and the application raise for programming
// errors. Like the platform's named exceptions, an instance carries a name that tells callers
// which kind of failure it is, and a reason for people.
class MVException : public std::exception {
public:
    MVException(std::string name, std::string reason) : name_(std::move(name)), reason_(std::move(reason)) {}

    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string name_;
    std::string reason_;
};

// A caller passed an argument that the callee does not accept.
class MVInvalidArgumentException : public MVException {
public:
    static constexpr const char* Name = "NSInvalidArgumentException";
    explicit MVInvalidArgumentException(std::string reason) : MVException(Name, std::move(reason)) {}
};

// An object found itself in a state that its invariants rule out.
class MVInternalInconsistencyException : public MVException {
public:
    static constexpr const char* Name = "NSInternalInconsistencyException";
    explicit MVInternalInconsistencyException(std::string reason) : MVException(Name, std::move(reason)) {}
};
