/*
 * Checks for a file at a stored path and moves it to a new one, by hard link where the file system
 * allows it and by copy elsewhere.
 */
#include "app/storage/projects/QVTemporaryImageFile.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/foundation/localization/QVError.h"

bool QVTemporaryImageFile::fileExists() const {
    // With the error_code overload a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code error;
    const auto status = std::filesystem::status(path_, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

pf::Status QVTemporaryImageFile::archiveToFileWithPath(const std::string& path) {
    auto failed = [&](const std::string& why) {
        pf::Dictionary info{{pf::Error::DescriptionKey, "Moving " + path_ + " failed: " + why},
                            {QVFailingItemKey, path}};
        return pf::Error(QVErrorDomain, QVErrorCodeSavingFailed, pf::Value(std::move(info)));
    };
    // A hard link refuses an existing destination, so nothing is ever replaced; the source goes
    // once the file stands at its new name.
    if (::link(path_.c_str(), path.c_str()) == 0) {
        std::remove(path_.c_str());
        return {};
    }
    // EXDEV means the paths lie on different file systems, which a hard link cannot span, so the
    // copy below takes over. Another errno, such as EEXIST for a taken destination, ends the call
    // with the source untouched.
    if (errno != EXDEV) return failed(std::strerror(errno));
    std::error_code error;
    if (std::filesystem::exists(path, error)) return failed("a file stands at the destination");
    std::filesystem::copy_file(path_, path, error);
    if (error) return failed(error.message());
    std::filesystem::remove(path_, error);
    return {};
}
