#include "MVEngine/storage/MVMMOutputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "MVKit/MVError.h"

pf::Result<std::shared_ptr<MVMMOutputFile>> MVMMOutputFile::withPath(const std::string& path, std::uint64_t size,
                                                                     std::uint16_t mode) {
    auto file = std::make_shared<MVMMOutputFile>(Passkey{}, path);
    auto failure = [&] {
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, mv_errorWithSystemError());
    };
    file->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (file->fd_ < 0) return failure();
    if (::ftruncate(file->fd_, static_cast<off_t>(size)) == -1) return failure();
    void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, file->fd_, 0);
    if (mapped == MAP_FAILED) return failure();
    file->data_ = static_cast<std::uint8_t*>(mapped);
    file->size_ = size;
    file->finalSize_ = size;
    return file;
}

MVMMOutputFile::~MVMMOutputFile() {
    if (data_) ::munmap(data_, size_);
    if (fd_ >= 0) {
        // Errors of cutting and closing have no one left to report to.
        if (data_ && finalSize_ != size_) (void)!::ftruncate(fd_, static_cast<off_t>(finalSize_));
        ::close(fd_);
    }
}
