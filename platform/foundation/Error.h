#pragma once

#include <memory>
#include <string>

namespace pf {

class Value;

// A recoverable failure: a domain, a code within it and a dictionary of details. The message
// shown to people is kept under the key "NSLocalizedDescription" of the user info, where every
// layer that builds errors puts it.
class Error {
public:
    Error();
    Error(std::string domain, long code, std::string description = {});
    Error(std::string domain, long code, const char* description)
        : Error(std::move(domain), code, std::string(description ? description : "")) {}
    Error(std::string domain, long code, const Value& userInfo);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // A dictionary (possibly empty).
    const Value& userInfo() const;
    std::string localizedDescription() const;

    // "domain (code): description" for logs and test failure messages; an error without a
    // description is described by the entries of its user info instead.
    std::string debugDescription() const;

    bool operator==(const Error& other) const;

    static constexpr const char* DescriptionKey = "NSLocalizedDescription";

private:
    std::string domain_;
    long code_ = 0;
    std::shared_ptr<const Value> userInfo_;
};

} // namespace pf
