/*
 * Creates a file at its full length, maps it shared for writing and later cuts it to the length
 * really used. withPath and temporaryBesidePath differ in how they get a descriptor, and both end
 * in mapped(), which sizes and maps the file. finish() and the destructor are the two ways out;
 * fd_, data_ and temporary_ tell them what is still to be released. Creation relies on this too:
 * an early return drops the half-built object, whose destructor cleans up.
 */
#include "MVEngine/storage/MVMMOutputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "MVKit/MVError.h"

namespace {

// Call it directly after the failing system call, since the underlying error is taken from errno
// as it stands then.
pf::Error outputWriteFailed(const std::string& path) {
    return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, mv_errorWithSystemError());
}

// The pid in the name of a temporary beside `target` ("." name "." pid "." six characters), or
// nothing when the entry is not one.
std::optional<pid_t> writerOfTemporary(const std::string& entry, const std::string& target) {
    // For the target "a.db", the entry ".a.db.123.Xy12Zq" leaves the rest "123.Xy12Zq": the dot is
    // at 3, six characters follow it, and the pid is 123.
    const std::string prefix = "." + target + ".";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string rest = entry.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    // At most nine digits are accepted, so the sum below stays under 1000000000 and cannot
    // overflow a 32-bit pid_t.
    if (dot == 0 || dot == std::string::npos || dot > 9 || rest.size() - dot - 1 != 6) return std::nullopt;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
        pid = pid * 10 + (rest[i] - '0');
    }
    // To kill(), a pid of 0 means the caller's whole process group, not one process.
    if (pid <= 0) return std::nullopt;
    for (std::size_t i = dot + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return std::nullopt;
    return pid;
}

// Removes the temporaries of `path` whose writers are gone: a writer killed before it renamed its
// file leaves it behind, and no one else would ever remove it. Temporaries of live processes (this
// one included) may be being written and stay.
void removeStaleTemporariesBeside(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const std::string target = path.filename().string();
    // A folder that cannot be listed just ends the sweep: leftovers are no reason to fail the new
    // file.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        const std::optional<pid_t> writer = writerOfTemporary(entry, target);
        if (!writer || *writer == ::getpid()) continue;
        // Signal 0 delivers nothing and only tests for existence. EPERM means that the process
        // lives under another user, so ESRCH alone counts as gone.
        if (::kill(*writer, 0) == 0 || errno != ESRCH) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::withPath(const std::string& path, std::uint64_t size,
                                                                     std::uint16_t mode) {
    auto file = std::make_shared<MVMMOutputFile>(Passkey{}, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return outputWriteFailed(path);
    // O_EXCL makes the open fail if something has appeared at the path since the unlink, instead
    // of writing into it.
    file->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (file->fd_ < 0) return outputWriteFailed(path);
    return mapped(std::move(file), size, mode);
}

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::temporaryBesidePath(const std::string& path,
                                                                                std::uint64_t size,
                                                                                std::uint16_t mode) {
    const std::filesystem::path target(path);
    removeStaleTemporariesBeside(target);
    std::string name =
        (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".XXXXXX"))
            .string();
    // Replaces the six X's inside `name` itself, so the object must be built from `name` after
    // this call.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return outputWriteFailed(path);
    auto file = std::make_shared<MVMMOutputFile>(Passkey{}, name);
    file->fd_ = fd;
    // Set before mapped(), so that a failure there also removes the file.
    file->temporary_ = true;
    return mapped(std::move(file), size, mode);
}

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::mapped(std::shared_ptr<MVMMOutputFile> file,
                                                                   std::uint64_t size, std::uint16_t mode) {
    // mkostemp creates files as 0600, so the wanted mode is set here; unlike the mode given to
    // open(), it is not reduced by the umask.
    if (file->temporary_ && ::fchmod(file->fd_, static_cast<mode_t>(mode)) != 0) return outputWriteFailed(file->path_);
    if (::ftruncate(file->fd_, static_cast<off_t>(size)) == -1) return outputWriteFailed(file->path_);
    // Mappings of length 0 are refused, so an empty file is valid with data_ left null.
    if (size > 0) {
        void* memory = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, file->fd_, 0);
        if (memory == MAP_FAILED) return outputWriteFailed(file->path_);
        file->data_ = static_cast<std::uint8_t*>(memory);
    }
    file->size_ = size;
    file->finalSize_ = size;
    return file;
}

// `status` tests true while nothing has failed. The first error is kept and the later steps still
// run, so the descriptor is closed either way.
pf::Status MVMMOutputFile::finish() {
    if (fd_ < 0) return {};
    pf::Status status;
    if (data_ && ::munmap(data_, size_) != 0 && status) status = outputWriteFailed(path_);
    data_ = nullptr;
    if (finalSize_ != size_ && ::ftruncate(fd_, static_cast<off_t>(finalSize_)) != 0 && status)
        status = outputWriteFailed(path_);
    if (::fsync(fd_) != 0 && status) status = outputWriteFailed(path_);
    if (::close(fd_) != 0 && status) status = outputWriteFailed(path_);
    // Cleared even when close() failed, or the destructor would close a number that may by then
    // belong to another file.
    fd_ = -1;
    // After success the file stays for the caller to rename; after a failure the flag is still set
    // and the destructor unlinks it.
    if (status) temporary_ = false;
    return status;
}

MVMMOutputFile::~MVMMOutputFile() {
    if (data_) ::munmap(data_, size_);
    if (fd_ >= 0) {
        // Errors of cutting and closing have no one left to report to.
        if (!temporary_ && finalSize_ != size_) (void)!::ftruncate(fd_, static_cast<off_t>(finalSize_));
        ::close(fd_);
    }
    if (temporary_) ::unlink(path_.c_str());
}
