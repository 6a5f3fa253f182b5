#pragma once

#include <filesystem>
#include <string>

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

} // namespace qvtest
