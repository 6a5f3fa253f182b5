#include "MVEngine/storage/MVMMInputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "MVKit/MVError.h"

pf::Result<std::shared_ptr<MVMMInputFile>> MVMMInputFile::withPath(const std::string& path) {
    auto file = std::make_shared<MVMMInputFile>(Passkey{}, path);
    // The error is taken right after the failing call, before anything else can touch errno; the
    // object's destructor then closes whatever was opened.
    auto failure = [&] {
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, mv_errorWithSystemError());
    };
    file->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd_ < 0) return failure();
    const off_t end = ::lseek(file->fd_, 0, SEEK_END);
    if (end == -1) return failure();
    if (::lseek(file->fd_, 0, SEEK_SET) == -1) return failure();
    void* mapped = ::mmap(nullptr, static_cast<size_t>(end), PROT_READ, MAP_PRIVATE, file->fd_, 0);
    if (mapped == MAP_FAILED) return failure();
    file->data_ = static_cast<const std::uint8_t*>(mapped);
    file->size_ = static_cast<std::uint64_t>(end);
    return file;
}

MVMMInputFile::~MVMMInputFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
}
