/*
 * Finds the folder that holds the program's resources and turns resource names into paths inside
 * it. The main bundle is settled anew on each call: a path set by the program comes first, then
 * the environment variable, then a search upwards from the executable, which runs once and keeps
 * its result. These folders are made absolute when they are taken in, so an override does not move
 * when the current directory changes later. Lookups ask the file system afresh and keep nothing.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace pf {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::filesystem::path>& mainPathOverride() {
    static std::optional<std::filesystem::path> path;
    return path;
}

std::filesystem::path absoluteNormal(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// Whether a caller-given piece of a resource path stays inside the bundle.
bool staysInside(std::string_view piece) {
    std::filesystem::path path(piece);
    if (path.is_absolute()) return false;
    // Whole components are compared, so "a..b" passes, while "a/../b" is refused although it would
    // end inside.
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

}  // namespace

Bundle Bundle::main() {
    {
        // Held only for this block, so the environment and the executable search are consulted
        // without the lock.
        std::lock_guard lock(overrideMutex());
        if (mainPathOverride()) return Bundle(*mainPathOverride());
    }
    if (const char* env = std::getenv(ResourcesEnvironmentVariable); env && *env) return Bundle(absoluteNormal(env));
    // The executable does not move while the program runs.
    static const std::filesystem::path found = [] {
        std::error_code ec;
        auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
        return findResourcesFolder(ec ? std::filesystem::current_path(ec) : executable.parent_path());
    }();
    return Bundle(found);
}

std::filesystem::path Bundle::findResourcesFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    auto start = absoluteNormal(folder);
    // From /a/b it tries /a/b/resources, /a/resources and /resources; the root is its own parent,
    // which ends the loop.
    for (auto dir = start;; dir = dir.parent_path()) {
        auto candidate = dir / "resources";
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
        if (dir == dir.parent_path()) break;
    }
    return start / "resources";
}

std::optional<Bundle> Bundle::atPath(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    return Bundle(absoluteNormal(path));
}

void Bundle::setMainPathOverride(std::optional<std::filesystem::path> path) {
    if (path) path = absoluteNormal(*path);
    std::lock_guard lock(overrideMutex());
    mainPathOverride() = std::move(path);
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                             std::string_view subdirectory) const {
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    if (name.empty() || !staysInside(name) || !staysInside(type) || !staysInside(subdirectory)) return std::nullopt;
    // A slash here would move the file to another folder: "a" with type "b/c" would name "a.b/c".
    if (type.find('/') != std::string_view::npos) return std::nullopt;
    std::string fileName(name);
    if (!type.empty()) fileName += "." + std::string(type);
    auto path = (subdirectory.empty() ? path_ : path_ / subdirectory) / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    return path.lexically_normal();
}

}  // namespace pf
