#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>

namespace qvtest {

// A fresh directory under the system's temporary folder, removed with everything in it when the
// object goes away.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& prefix = "quarvel-test");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The repository's source folder (for fixtures under tests/ and resources/).
std::filesystem::path sourceDir();
// tests/fixtures/<name>
std::filesystem::path fixturePath(const std::string& name);

// Switches the process's LC_NUMERIC to a locale whose decimal mark is a comma (German) for the
// object's life. When the system has no such locale installed, one is compiled with localedef
// into a temporary folder; available() is false when neither works (the test should skip).
class CommaDecimalLocale {
public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
    bool available() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// Runs `work` on a thread of its own and waits at most `limit` for it. A deadlock cannot be undone
// from inside the process, so on time-out this reports `what` and ends the test program at once
// (a failure, never a hang of the suite).
void finishWithin(std::chrono::milliseconds limit, const std::string& what, std::function<void()> work);

// An error-code enumerator as the number an Error carries.
template <class Code>
    requires std::is_enum_v<Code>
constexpr long code(Code c) {
    return static_cast<long>(c);
}

} // namespace qvtest
