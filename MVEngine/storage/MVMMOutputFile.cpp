#include "MVEngine/storage/MVMMOutputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "MVKit/MVError.h"

namespace {

pf::Error outputWriteFailed(const std::string& path) {
    return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, mv_errorWithSystemError());
}

}  // namespace

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::withPath(const std::string& path, std::uint64_t size,
                                                                     std::uint16_t mode) {
    auto file = std::make_shared<MVMMOutputFile>(Passkey{}, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return outputWriteFailed(path);
    file->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (file->fd_ < 0) return outputWriteFailed(path);
    return mapped(std::move(file), size, mode);
}

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::temporaryBesidePath(const std::string& path,
                                                                                std::uint64_t size,
                                                                                std::uint16_t mode) {
    const std::filesystem::path target(path);
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return outputWriteFailed(path);
    auto file = std::make_shared<MVMMOutputFile>(Passkey{}, name);
    file->fd_ = fd;
    file->temporary_ = true;
    return mapped(std::move(file), size, mode);
}

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::mapped(std::shared_ptr<MVMMOutputFile> file,
                                                                   std::uint64_t size, std::uint16_t mode) {
    if (file->temporary_ && ::fchmod(file->fd_, static_cast<mode_t>(mode)) != 0) return outputWriteFailed(file->path_);
    if (::ftruncate(file->fd_, static_cast<off_t>(size)) == -1) return outputWriteFailed(file->path_);
    if (size > 0) {
        void* memory = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, file->fd_, 0);
        if (memory == MAP_FAILED) return outputWriteFailed(file->path_);
        file->data_ = static_cast<std::uint8_t*>(memory);
    }
    file->size_ = size;
    file->finalSize_ = size;
    return file;
}

pf::Status MVMMOutputFile::finish() {
    if (fd_ < 0) return {};
    pf::Status status;
    if (data_ && ::munmap(data_, size_) != 0 && status) status = outputWriteFailed(path_);
    data_ = nullptr;
    if (finalSize_ != size_ && ::ftruncate(fd_, static_cast<off_t>(finalSize_)) != 0 && status)
        status = outputWriteFailed(path_);
    if (::fsync(fd_) != 0 && status) status = outputWriteFailed(path_);
    if (::close(fd_) != 0 && status) status = outputWriteFailed(path_);
    fd_ = -1;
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
