#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

namespace pf {

// The file operations the application reaches through one injectable object: components keep the
// file manager they are given, so that their file traffic can be redirected by giving them another
// (a subclass that overrides these members). The process's own is defaultManager(). All members
// may be called from any thread; two writers of one file are not coordinated.
class FileManager : public Object {
public:
    // Writing options, as the platform numbers them.
    enum DataWritingOptions : unsigned {
        DataWritingAtomic = 1,  // through a temporary file: a reader sees the old or the new file whole
    };
    // Reading options are hints (mapping, caching) that change nothing of what is read.
    enum DataReadingOptions : unsigned {
        DataReadingMappedIfSafe = 1,
        DataReadingUncached = 2,
    };

    struct FileSystemAttributes {
        std::uint64_t size = 0;      // bytes of the file system
        std::uint64_t freeSize = 0;  // bytes available to the application
    };

    static const std::shared_ptr<FileManager>& defaultManager();

    // FileNotFound when nothing is at the path, FileReadFailed otherwise.
    virtual Result<Data> contentsOfFile(const std::filesystem::path& path, unsigned options) const;
    // FileWriteFailed on failure; a failed atomic write leaves the old file as it was.
    virtual Status writeData(std::span<const std::uint8_t> data, const std::filesystem::path& path,
                             unsigned options) const;
    // True for a file, a folder or anything else at the path (a dangling link included).
    virtual bool fileExistsAtPath(const std::filesystem::path& path) const;

    // Calls `visit` with the path of every entry of the folder, hidden ones included, in the order
    // the file system lists them; with `recursive` also of every subfolder at any depth (links to
    // folders are listed, not entered). A folder that cannot be read is given to `errorHandler`
    // with the error; the enumeration goes on when it returns true and stops otherwise.
    virtual void enumerateDirectory(
        const std::filesystem::path& folder, bool recursive,
        const std::function<void(const std::filesystem::path& entry)>& visit,
        const std::function<bool(const std::filesystem::path& at, const Error& error)>& errorHandler) const;

    // Marks an item so that backups leave it out: an extended attribute where the file system has
    // them, nothing where it does not. Clearing an unmarked item is not an error.
    virtual Status setExcludedFromBackup(const std::filesystem::path& path, bool excluded) const;
    // False for an unmarked item and where the file system has no extended attributes.
    virtual Result<bool> isExcludedFromBackup(const std::filesystem::path& path) const;

    // The file system that holds the path.
    virtual Result<FileSystemAttributes> attributesOfFileSystemForPath(const std::filesystem::path& path) const;

    // The extended attribute that marks an item as excluded from backup.
    static constexpr const char* ExcludedFromBackupAttribute = "user.quarvel.excluded-from-backup";
};

// "file://" and the absolute path with the characters a URL path may not hold percent-encoded.
std::string fileURLStringWithPath(const std::filesystem::path& path);

}  // namespace pf
