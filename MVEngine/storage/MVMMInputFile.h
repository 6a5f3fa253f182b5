#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"

// A whole file mapped read-only into memory. The mapping and the descriptor live exactly as long
// as the object; `data()` must not be used after it is gone.
class MVMMInputFile {
    struct Passkey {};

public:
    // Opens and maps the file. A missing, unreadable, unseekable or unmappable file (an empty one
    // too: the system refuses mappings of length 0) is MVErrorCodeFileReadFailed with the path and
    // the POSIX error of the failing call as underlying error.
    static pf::Result<std::shared_ptr<MVMMInputFile>> withPath(const std::string& path);

    explicit MVMMInputFile(Passkey, std::string path) : path_(std::move(path)) {}
    ~MVMMInputFile();
    MVMMInputFile(const MVMMInputFile&) = delete;
    MVMMInputFile& operator=(const MVMMInputFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::uint8_t* data() const { return data_; }
    // The file's length, which is the mapping's length.
    std::uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    std::string path_;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};
