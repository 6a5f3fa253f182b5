/*
 * Puts file operations behind one object: reading and writing whole files, walking folders, a
 * backup mark and volume sizes, plus a free function that turns a path into a file URL. Reads and
 * atomic writes go to FileIO, while the rest calls the system directly. Failures mostly come back
 * as errors built from errno, with ENOENT usually told apart as FileNotFound. The methods here
 * keep no state between calls, so they need no order among themselves.
 */
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"

namespace pf {

namespace {

// File systems without user extended attributes (or without any) answer with one of these.
bool noAttributeSupport(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM;
}

}  // namespace

const std::shared_ptr<FileManager>& FileManager::defaultManager() {
    static const auto manager = std::make_shared<FileManager>();
    return manager;
}

Result<Data> FileManager::contentsOfFile(const std::filesystem::path& path, unsigned) const {
    return FileIO::read(path);
}

// Without DataWritingAtomic the target is truncated on opening, so a failure midway leaves it
// empty or partly written.
Status FileManager::writeData(std::span<const std::uint8_t> data, const std::filesystem::path& path,
                              unsigned options) const {
    if (options & DataWritingAtomic) return FileIO::writeAtomically(path, data);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot open", path, errno);
    const bool written = FileIO::writeAll(fd, data.data(), data.size());
    // Saved before close, which may overwrite errno with a failure of its own.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot write", path, writeErrno);
    if (!closed) return fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot close", path, errno);
    return {};
}

bool FileManager::fileExistsAtPath(const std::filesystem::path& path) const {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone. Any failure, not just a missing name, gives false.
    return ::lstat(path.c_str(), &st) == 0;
}

void FileManager::enumerateDirectory(
    const std::filesystem::path& folder, bool recursive,
    const std::function<void(const std::filesystem::path& entry)>& visit,
    const std::function<bool(const std::filesystem::path& at, const Error& error)>& errorHandler) const {
    // A stack of folders still to list, which avoids recursion on deep trees.
    std::vector<std::filesystem::path> pending{folder};
    while (!pending.empty()) {
        const std::filesystem::path current = pending.back();
        pending.pop_back();
        std::error_code ec;
        std::filesystem::directory_iterator it(current, ec);
        // Subfolders are entered after the folder's own entries, nearest first, as they were found.
        std::vector<std::filesystem::path> subfolders;
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::filesystem::directory_entry& entry = *it;
            visit(entry.path());
            std::error_code typeError;
            // is_directory follows links, so the is_symlink test is what keeps the walk out of
            // linked folders, and out of cycles made by them.
            if (recursive && entry.is_directory(typeError) && !entry.is_symlink(typeError))
                subfolders.push_back(entry.path());
        }
        if (ec) {
            const int err = ec.value();
            const Error error =
                fileSystemError(err == ENOENT ? FoundationErrorCode::FileNotFound : FoundationErrorCode::FileReadFailed,
                                "Cannot list", current, err);
            // Without a handler the first failure ends the whole walk. A handler returning true
            // lets it go on, including into subfolders found before the listing broke off.
            if (!errorHandler || !errorHandler(current, error)) return;
        }
        // Pushed in reverse because the back is taken first: for a and b found in that order, a
        // and everything below it are listed before b.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
}

Status FileManager::setExcludedFromBackup(const std::filesystem::path& path, bool excluded) const {
    // Flag 0 creates or replaces the attribute, so marking twice succeeds.
    int rc = excluded ? ::setxattr(path.c_str(), ExcludedFromBackupAttribute, "1", 1, 0)
                      : ::removexattr(path.c_str(), ExcludedFromBackupAttribute);
    if (rc == 0) return {};
    const int err = errno;
    // Removing a mark that was not there already gives the wanted state.
    if (!excluded && err == ENODATA) return {};
    // Success here does not mean the mark was stored; isExcludedFromBackup answers false for the
    // same errors.
    if (noAttributeSupport(err)) return {};
    return fileSystemError(err == ENOENT ? FoundationErrorCode::FileNotFound : FoundationErrorCode::FileWriteFailed,
                           "Cannot set the backup attribute of", path, err);
}

Result<bool> FileManager::isExcludedFromBackup(const std::filesystem::path& path) const {
    char value = 0;
    const ssize_t n = ::getxattr(path.c_str(), ExcludedFromBackupAttribute, &value, 1);
    // The attribute's presence is what counts; its value is not looked at.
    if (n >= 0) return true;
    const int err = errno;
    if (err == ENODATA || noAttributeSupport(err)) return false;
    return fileSystemError(err == ENOENT ? FoundationErrorCode::FileNotFound : FoundationErrorCode::FileReadFailed,
                           "Cannot read the backup attribute of", path, err);
}

Result<FileManager::FileSystemAttributes> FileManager::attributesOfFileSystemForPath(
    const std::filesystem::path& path) const {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        return fileSystemError(
            errno == ENOENT ? FoundationErrorCode::FileNotFound : FoundationErrorCode::FileReadFailed,
            "Cannot read the file system of", path, errno);
    FileSystemAttributes attributes;
    // Block counts are in units of f_frsize, and widening first keeps the product in 64 bits: 1000
    // blocks of 4096 give 4096000 bytes.
    attributes.size = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    // f_bavail leaves out blocks reserved for privileged users, so this can be less than all the
    // unused space.
    attributes.freeSize = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return attributes;
}

std::string fileURLStringWithPath(const std::filesystem::path& path) {
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    std::string url = "file://";
    for (unsigned char c : absolute) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

}  // namespace pf
