/*
 * Changes go through set() and unset(), which first record the old value with remember(); the
 * destructor then restores what was recorded.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace qvtest {

// Sets or clears environment variables for one test and puts back what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // A copy would restore the same variables a second time, possibly over later changes.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    ScopedEnvironment& set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }
    ScopedEnvironment& unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
        return *this;
    }

private:
    void remember(const std::string& name) {
        // The first recorded value wins: after "x" is set to "y" and then "z", "x" comes back.
        if (saved_.count(name)) return;
        const char* old = std::getenv(name.c_str());
        // An empty optional means the variable did not exist, which differs from an empty value.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace qvtest
