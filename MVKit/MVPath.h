#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Object.h"

enum MVPathBaseDirectory : unsigned {
    MVPathBaseDirectoryNone = 0,  // no base: the relative path is the whole path
    MVPathBaseDirectoryTemporary = 1,
    MVPathBaseDirectoryDocuments = 2,
    MVPathBaseDirectoryMainBundle = 3,
    MVPathBaseDirectoryCaches = 4,
    MVPathBaseDirectoryApplicationSupport = 5,
};

// A file location relative to a standard folder. Immutable.
class MVPath : public pf::Object {
public:
    MVPath(MVPathBaseDirectory baseDirectory, std::string relativePath)
        : baseDirectory_(baseDirectory), relativePath_(std::move(relativePath)) {}

    static std::shared_ptr<MVPath> pathWithPath(std::string path) {
        return std::make_shared<MVPath>(MVPathBaseDirectoryNone, std::move(path));
    }
    static std::shared_ptr<MVPath> pathWithBaseDirectory(MVPathBaseDirectory baseDirectory, std::string relativePath) {
        return std::make_shared<MVPath>(baseDirectory, std::move(relativePath));
    }

    MVPathBaseDirectory baseDirectory() const { return baseDirectory_; }
    const std::string& relativePath() const { return relativePath_; }

    // The base folder's path; empty for no base, nothing for a value outside the table.
    std::optional<std::string> baseDirectoryPath() const;
    // The base path and the relative path joined with one separator (none after an empty base).
    std::string path() const;
    // The file URL of path().
    std::string url() const;

    std::shared_ptr<MVPath> filePathByAppendingPathComponent(const std::string& component) const;
    // Joined with one dot.
    std::shared_ptr<MVPath> filePathByAppendingPathExtension(const std::string& extension) const;

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    MVPathBaseDirectory baseDirectory_;
    std::string relativePath_;
};

// The platform's joining of path components: one separator between them, none added to an empty
// base, and none doubled when one side already has it.
std::string MVStringByAppendingPathComponent(const std::string& base, const std::string& component);
