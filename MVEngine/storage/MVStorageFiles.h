#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// The file operations the storage classes need: whole-file reads, crash-safe writes, and XML
// property-list dictionaries.
class MVStorageFiles {
public:
    // The file's bytes; MVErrorCodeFileNotFound or MVErrorCodeFileReadFailed with the path and the
    // POSIX error as underlying error.
    static pf::Result<pf::Data> dataWithContentsOfFile(const std::string& path);
    // Writes through a temporary file in the same folder, flushed and renamed over the target, so
    // that a reader finds the old contents or the new ones whole. MVErrorCodeFileWriteFailed with
    // the path and the POSIX error as underlying error; the old file is then left as it was.
    static pf::Status writeDataAtomically(const pf::Data& data, const std::string& path);
    static pf::Status writeDataAtomically(const void* bytes, std::size_t size, const std::string& path);

    // A dictionary of strings, numbers, Booleans, arrays and dictionaries as an XML property
    // list, written atomically. False when the value holds anything else or the write fails.
    static bool writeDictionary(const pf::Value& dictionary, const std::string& path);
    // The dictionary stored in an XML property-list file; none when the file is missing, is no
    // such property list or holds no dictionary.
    static std::optional<pf::Value> dictionaryWithContentsOfFile(const std::string& path);
};
