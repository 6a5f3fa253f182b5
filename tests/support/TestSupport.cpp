#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace qvtest {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    path_ = tmpl;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourceDir() {
    if (const char* dir = std::getenv("QUARVEL_SOURCE_DIR")) return dir;
    return QV_SOURCE_DIR;
}

std::filesystem::path fixturePath(const std::string& name) { return sourceDir() / "tests" / "fixtures" / name; }

} // namespace qvtest
