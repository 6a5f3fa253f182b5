/*
 * Resolves a path stored as a base folder tag plus a relative string. The folder is looked up when
 * path() is called, and url() and description() build on that. The appending methods change only
 * the relative part and return a new object with the same tag.
 */
#include "MVKit/MVPath.h"

#include <functional>

#include "MVKit/MVFileManager.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

std::string MVStringByAppendingPathComponent(const std::string& base, const std::string& component) {
    if (base.empty()) return component;
    if (component.empty()) return base;
    const bool baseSlash = base.back() == '/', componentSlash = component.front() == '/';
    // One of the two slashes is dropped: "a/" and "/b" give "a/b".
    if (baseSlash && componentSlash) return base + component.substr(1);
    if (baseSlash || componentSlash) return base + component;
    return base + "/" + component;
}

std::optional<std::string> MVPath::baseDirectoryPath() const {
    switch (baseDirectory_) {
        case MVPathBaseDirectoryNone:
            return std::string();
        case MVPathBaseDirectoryTemporary: {
            // Looked up on the first call only; later calls return the stored string. Initialising
            // a local static is thread-safe.
            static const std::string temporary = pf::AppFolders::temporaryDirectory().string();
            return temporary;
        }
        case MVPathBaseDirectoryDocuments:
            return mv_documentsDirectory();
        case MVPathBaseDirectoryMainBundle: {
            static const std::string bundle = pf::Bundle::main().path().string();
            return bundle;
        }
        case MVPathBaseDirectoryCaches:
            return mv_cachesDirectory();
        case MVPathBaseDirectoryApplicationSupport:
            return mv_applicationSupportDirectory();
    }
    // Reached only for a number cast to the enum that has no case above, such as 6. path() then
    // treats the base as empty and returns the relative path alone.
    return std::nullopt;
}

std::string MVPath::path() const {
    return MVStringByAppendingPathComponent(baseDirectoryPath().value_or(std::string()), relativePath_);
}

std::string MVPath::url() const {
    return pf::fileURLStringWithPath(path());
}

std::shared_ptr<MVPath> MVPath::filePathByAppendingPathComponent(const std::string& component) const {
    return pathWithBaseDirectory(baseDirectory_, MVStringByAppendingPathComponent(relativePath_, component));
}

std::shared_ptr<MVPath> MVPath::filePathByAppendingPathExtension(const std::string& extension) const {
    return pathWithBaseDirectory(baseDirectory_, relativePath_ + "." + extension);
}

bool MVPath::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    const auto* path = dynamic_cast<const MVPath*>(&other);
    return path && baseDirectory_ == path->baseDirectory_ && relativePath_ == path->relativePath_;
}

std::size_t MVPath::hash() const {
    // Uses the same two fields as isEqual, so equal paths have equal hashes.
    return baseDirectory_ ^ std::hash<std::string>()(relativePath_);
}

std::string MVPath::description() const {
    return MVStringWithFormat("<MVPath: %p, path: %s>", static_cast<const void*>(this), path().c_str());
}
