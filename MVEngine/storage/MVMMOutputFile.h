#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"

// A new file of a given length mapped writable and shared with the file. Writers open it at a
// bound on what they will write, fill `data()`, set `finalSize` to what they filled, and either
// call finish() (the file is cut, flushed and closed, with errors reported) or let go (cut and
// closed on destruction). A file is never written through a name that already exists: an
// existing file at the path may be a hard link that another archive shares.
class MVMMOutputFile {
    struct Passkey {};

public:
    // Replaces whatever is at `path` by a new file with `mode`, of length `size`, and maps it.
    // Failure is MVErrorCodeFileWriteFailed with the path and the POSIX error of the failing call
    // as underlying error.
    static pf::Result<std::shared_ptr<MVMMOutputFile>> withPath(const std::string& path, std::uint64_t size,
                                                                std::uint16_t mode);
    // A new file under a hidden, unique name in the folder of `path` that holds this process's id,
    // to be renamed onto `path` once it is complete. Dropped without finish(), the file is removed.
    // Temporaries of `path` left by writers that died before they could remove them (those whose
    // process no longer exists) are removed first; those of live writers stay.
    static pf::Result<std::shared_ptr<MVMMOutputFile>> temporaryBesidePath(const std::string& path, std::uint64_t size,
                                                                           std::uint16_t mode);

    explicit MVMMOutputFile(Passkey, std::string path) : path_(std::move(path)) {}
    ~MVMMOutputFile();
    MVMMOutputFile(const MVMMOutputFile&) = delete;
    MVMMOutputFile& operator=(const MVMMOutputFile&) = delete;

    int fd() const { return fd_; }
    // Where the file is: for a temporary, its hidden name.
    const std::string& path() const { return path_; }
    std::uint8_t* data() const { return data_; }
    // The mapping's length and the file's length set at creation.
    std::uint64_t size() const { return size_; }
    // The length the file is cut to when it is finished; starts equal to size().
    std::uint64_t finalSize() const { return finalSize_; }
    void setFinalSize(std::uint64_t finalSize) { finalSize_ = finalSize; }

    // Unmaps, cuts the file to finalSize, writes it to disk and closes it. The file is complete
    // only when this succeeds; data() is gone afterwards.
    pf::Status finish();

private:
    static pf::Result<std::shared_ptr<MVMMOutputFile>> mapped(std::shared_ptr<MVMMOutputFile> file, std::uint64_t size,
                                                              std::uint16_t mode);

    int fd_ = -1;
    std::string path_;
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t finalSize_ = 0;
    bool temporary_ = false;
};
