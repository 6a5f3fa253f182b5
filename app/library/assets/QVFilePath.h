#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// A file or folder named by one of the application's standard folders (the prefix) and a path
// inside it (the suffix). The full path is worked out on each call, so a stored path follows its
// folder to wherever a later run keeps it. Stored as `prefixPathType` and `suffixPath`; equal when
// both are.
//
// Prefix types: 0 none (the suffix is the whole path), 1 the bundle, 2 Documents, 3 the temporary
// folder, 4 Caches, 5 Application Support. Under a standard folder the suffix must stay inside
// it: an absolute suffix or one with a ".." component resolves to nothing, and a stored path of
// that kind fails to load, so nothing outside the folder is read or deleted through it.
class QVFilePath : public pf::Model {
    PF_CLASS(QVFilePath, pf::Model)
public:
    PF_PROPERTY(std::uint64_t, prefixPathType, PrefixPathType, 0)
    PF_PROPERTY(std::string, suffixPath, SuffixPath)

    enum : std::uint64_t { None = 0, Bundle = 1, Documents = 2, Temporary = 3, Caches = 4, ApplicationSupport = 5 };

    static std::shared_ptr<QVFilePath> filePathWithPath(const std::string& path);
    static std::shared_ptr<QVFilePath> filePathWithPrefixPathType(std::uint64_t type, const std::string& suffix);

    // The standard folder of the type: "" for 0, nothing for an unknown type.
    std::optional<std::string> prefixPath() const;
    // Nothing for an unknown type or a suffix that leaves its folder.
    std::optional<std::string> path() const;
    std::optional<std::string> fileURL() const;
    // A new type-0 path: this path with `component` appended.
    std::shared_ptr<QVFilePath> filePathByAppendingPathComponent(const std::string& component) const;

    // Whether `suffix` names something inside its folder: relative, without "..".
    static bool isContainedSuffix(const std::string& suffix);

    std::string description() const override;
    pf::Status didLoad() override;
};
