#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"

// A file of a given length mapped writable and shared with the file. Writers open it at a bound
// on what they will write, fill `data()`, set `finalSize` to what they filled, and let go: the file
// is cut to that length when the object is destroyed.
class MVMMOutputFile {
    struct Passkey {};

public:
    // Creates the file with `mode` if it does not exist (an existing file is not emptied first),
    // sets its length to `size` and maps it. Failure is MVErrorCodeFileWriteFailed with the path
    // and the POSIX error of the failing call as underlying error.
    static pf::Result<std::shared_ptr<MVMMOutputFile>> withPath(const std::string& path, std::uint64_t size,
                                                                std::uint16_t mode);

    explicit MVMMOutputFile(Passkey, std::string path) : path_(std::move(path)) {}
    ~MVMMOutputFile();
    MVMMOutputFile(const MVMMOutputFile&) = delete;
    MVMMOutputFile& operator=(const MVMMOutputFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::uint8_t* data() const { return data_; }
    // The mapping's length and the file's length set at creation.
    std::uint64_t size() const { return size_; }
    // The length the file is cut to at destruction; starts equal to size().
    std::uint64_t finalSize() const { return finalSize_; }
    void setFinalSize(std::uint64_t finalSize) { finalSize_ = finalSize; }

private:
    int fd_ = -1;
    std::string path_;
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t finalSize_ = 0;
};
