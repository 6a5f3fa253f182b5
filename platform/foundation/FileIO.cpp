#include "platform/foundation/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/foundation/FoundationError.h"
#include "platform/foundation/LargePages.h"

namespace pf {

namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close (a delayed write error on some file systems) is seen.
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// The process's umask, read without changing it (umask(2) can only be read by setting it, which
// would race with other threads creating files).
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

}  // namespace

void FileIO::flushFolder(const std::filesystem::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

bool FileIO::writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Result<Data> FileIO::read(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        int err = errno;
        return fileSystemError(err == ENOENT ? FoundationErrorCode::FileNotFound : FoundationErrorCode::FileReadFailed,
                               "Cannot open", path, err);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return fileSystemError(FoundationErrorCode::FileReadFailed, "Cannot stat", path, errno);
    if (S_ISDIR(st.st_mode)) return fileSystemError(FoundationErrorCode::FileReadFailed, "Cannot read", path, EISDIR);

    Data data;
    // The size is a hint only: files in /proc report 0 and files can grow while being read.
    data.reserve(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
    // A photo's file of several megabytes is first written page by page as it is read.
    if (data.capacity() >= (std::size_t{4} << 20)) adviseLargePages(data.data(), data.capacity());
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fileSystemError(FoundationErrorCode::FileReadFailed, "Cannot read", path, errno);
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

Status FileIO::writeAtomically(const std::filesystem::path& path, std::string_view bytes) {
    return writeAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

std::filesystem::path folderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A new hidden file from the template (ending in XXXXXX) holding the bytes, flushed to the disk;
// `path` names the failures. On failure the file is removed.
Result<std::filesystem::path> writeFlushedTemporary(std::string temporary, const std::filesystem::path& path,
                                                    mode_t mode, std::span<const std::uint8_t> bytes) {
    const auto code = FoundationErrorCode::FileWriteFailed;
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return fileSystemError(code, "Cannot create a temporary file for", path, errno);
    auto fail = [&](const char* what, int err) {
        if (fd.get() >= 0) fd.close();
        ::unlink(temporary.c_str());
        return fileSystemError(code, what, path, err);
    };
    if (::fchmod(fd.get(), mode) != 0) return fail("Cannot set the permissions of", errno);
    if (!FileIO::writeAll(fd.get(), bytes.data(), bytes.size())) return fail("Cannot write", errno);
    if (::fsync(fd.get()) != 0) return fail("Cannot flush", errno);
    if (fd.close() != 0) return fail("Cannot close", errno);
    return std::filesystem::path(temporary);
}

}  // namespace

Status FileIO::writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const auto code = FoundationErrorCode::FileWriteFailed;
    if (!path.has_filename()) return fileSystemError(code, "Cannot write", path, EISDIR);
    const std::filesystem::path folder = folderOf(path);

    struct stat existing {};
    mode_t mode = (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ? (existing.st_mode & 07777)
                                                                                      : (0666 & ~processUmask());
    // Hidden and unique, in the target's folder so that the rename stays within one file system.
    auto temporary =
        writeFlushedTemporary((folder / ("." + path.filename().string() + ".XXXXXX")).string(), path, mode, bytes);
    if (!temporary) return temporary.error();
    if (::rename(temporary->c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary->c_str());
        return fileSystemError(code, "Cannot replace", path, err);
    }
    FileIO::flushFolder(folder);
    return {};
}

Result<std::filesystem::path> FileIO::writeStaged(const std::filesystem::path& folder, const std::string& stem,
                                                  std::span<const std::uint8_t> bytes) {
    const std::filesystem::path named = folder / stem;
    if (stem.empty() || stem.find('/') != std::string::npos)
        return fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot write", named, EINVAL);
    return writeFlushedTemporary((folder / ("." + stem + ".XXXXXX")).string(), named, 0666 & ~processUmask(), bytes);
}

Status FileIO::replaceWithStaged(const std::filesystem::path& staged, const std::filesystem::path& path) {
    if (::rename(staged.c_str(), path.c_str()) != 0)
        return fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot replace", path, errno);
    flushFolder(folderOf(path));
    return {};
}

Result<bool> FileIO::renameStagedToNewName(const std::filesystem::path& staged, const std::filesystem::path& path) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the exclusive rename: a second link, which fails on a name taken,
        // then the staged name goes.
        if (::link(staged.c_str(), path.c_str()) == 0) {
            ::unlink(staged.c_str());
            return true;
        }
        err = errno;
    }
    if (err == EEXIST) return false;
    return fileSystemError(FoundationErrorCode::FileWriteFailed, "Cannot name", path, err);
}

}  // namespace pf
