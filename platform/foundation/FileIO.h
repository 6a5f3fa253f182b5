#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

// Whole-file reads and crash-safe whole-file writes.
class FileIO {
public:
    // The file's bytes. FileNotFound when nothing is at the path, FileReadFailed for any other
    // failure (a folder, no permission, an I/O error).
    static Result<Data> read(const std::filesystem::path& path);
    // Writes every byte to an open descriptor, writing again after short writes and interruptions.
    static bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size);

    // Replaces the file at `path` so that a reader, even after a crash or power loss, finds either
    // the old contents or the new ones whole: the bytes go to a temporary file in the same folder,
    // are flushed to the disk and then renamed over the target. On failure the old file is left as
    // it was, the temporary file is removed, and FileWriteFailed is returned. A replaced file keeps
    // its permissions; a new one gets the usual 0666 less the process's umask.
    static Status writeAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
    static Status writeAtomically(const std::filesystem::path& path, std::string_view bytes);

    // writeAtomically in two halves, for a caller that makes the file long before it may replace
    // anything. The first writes the bytes to a new hidden file in `folder` (its name begins with
    // "." and `stem`), flushes them to the disk and answers its path; on failure nothing is left and
    // FileWriteFailed names `stem`'s would-be file. The file gets the usual 0666 less the umask.
    static Result<std::filesystem::path> writeStaged(const std::filesystem::path& folder, const std::string& stem,
                                                     std::span<const std::uint8_t> bytes);
    // The second renames the staged file over `path` (in the same file system) and flushes the
    // folder, so that the rename is durable when this returns; on failure FileWriteFailed, and the
    // staged file is where it was.
    static Status replaceWithStaged(const std::filesystem::path& staged, const std::filesystem::path& path);
    // Or the staged file takes the name `path` only while no file has it (nothing is replaced):
    // true when it has the name, false when the name is taken (the staged file is where it was),
    // FileWriteFailed on any other failure. The folder is not flushed here: flushFolder makes
    // the new names of a folder durable at once.
    static Result<bool> renameStagedToNewName(const std::filesystem::path& staged, const std::filesystem::path& path);
    // Flushes a folder's entries to the disk, so that names given in it last after a crash. A
    // failure is not reported: the names are in place whatever happens here.
    static void flushFolder(const std::filesystem::path& folder);
};

}  // namespace pf
