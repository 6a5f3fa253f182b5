/*
 * Resolves a folder type and a suffix into a full path, a file URL or a new path. Everything that
 * needs the location goes through path(), which asks prefixPath() for the folder and
 * isContainedSuffix() for permission to join the two. An empty optional means the path cannot be
 * resolved, and fileURL() passes that on.
 */
#include "app/library/assets/QVFilePath.h"

#include <filesystem>

#include "app/foundation/localization/QVError.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

std::shared_ptr<QVFilePath> QVFilePath::filePathWithPath(const std::string& path) {
    return filePathWithPrefixPathType(None, path);
}

std::shared_ptr<QVFilePath> QVFilePath::filePathWithPrefixPathType(std::uint64_t type, const std::string& suffix) {
    auto filePath = std::make_shared<QVFilePath>();
    filePath->setPrefixPathType(type);
    filePath->setSuffixPath(suffix);
    return filePath;
}

// An empty string and an empty optional differ here: the first is a valid lack of prefix, the
// second makes path() give up.
std::optional<std::string> QVFilePath::prefixPath() const {
    switch (prefixPathType()) {
        case None:
            return std::string();
        case Bundle:
            return pf::Bundle::main().path().string();
        case Documents:
            return pf::AppFolders::documentsDirectory().string();
        case Temporary:
            return pf::AppFolders::temporaryDirectory().string();
        case Caches:
            return pf::AppFolders::cachesDirectory().string();
        case ApplicationSupport:
            return pf::AppFolders::applicationSupportDirectory().string();
        default:
            return std::nullopt;
    }
}

// The test is on the text alone, without touching the disk. "a/../b" is refused although it would
// end inside the folder, "..a" passes because only a whole ".." component counts, and an empty
// suffix passes as the folder itself.
bool QVFilePath::isContainedSuffix(const std::string& suffix) {
    const fs::path relative(suffix);
    if (relative.has_root_path()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

std::optional<std::string> QVFilePath::path() const {
    auto prefix = prefixPath();
    if (!prefix) return std::nullopt;
    // Without a prefix there is no folder to stay inside, so an absolute suffix is returned as it
    // stands.
    if (prefixPathType() == None) return suffixPath();
    if (!isContainedSuffix(suffixPath())) return std::nullopt;
    // Joining an empty suffix would add a trailing separator to the folder's path.
    if (suffixPath().empty()) return *prefix;
    return (fs::path(*prefix) / suffixPath()).string();
}

std::optional<std::string> QVFilePath::fileURL() const {
    auto resolved = path();
    if (!resolved) return std::nullopt;
    return pf::fileURLStringWithPath(*resolved);
}

// The result holds the folder's present location in its suffix, so unlike this path it does not
// follow the folder if a later run keeps it elsewhere.
std::shared_ptr<QVFilePath> QVFilePath::filePathByAppendingPathComponent(const std::string& component) const {
    const auto base = path().value_or(std::string());
    return filePathWithPath(base.empty() ? component : (fs::path(base) / component).string());
}

std::string QVFilePath::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<QVFilePath: " + std::string(address) + ", " + path().value_or("(null)") + ">";
}

pf::Status QVFilePath::didLoad() {
    // Type 0 is exempt for the same reason as in path(): its suffix is the whole path and may be
    // absolute.
    if (prefixPathType() != None && !isContainedSuffix(suffixPath()))
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored file path leaves its folder: " + suffixPath());
    return {};
}
