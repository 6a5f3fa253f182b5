#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// The kit's file operations, done through the file manager a component was given, so that
// injecting another file manager redirects all of a component's file traffic.

// Writes the dictionary as an XML property list, atomically; false on any failure.
bool mv_writeDictionary(const pf::FileManager& fileManager, const pf::Value& dictionary,
                        const std::filesystem::path& path);
// The property-list dictionary in the file; nil when the file is missing, unreadable or not a
// property list with a dictionary at its root.
pf::Value mv_dictionaryWithContentsOfFile(const pf::FileManager& fileManager, const std::filesystem::path& path);

// The file manager's own errors pass through unchanged.
pf::Status mv_writeData(const pf::FileManager& fileManager, std::span<const std::uint8_t> data,
                        const std::filesystem::path& path, unsigned options);
pf::Result<pf::Data> mv_dataWithContentsOfFile(const pf::FileManager& fileManager, const std::filesystem::path& path,
                                               unsigned options);

// The names of the folder's entries (of every depth when recursive, each by its bare name) that
// the predicate accepts, in the order the file system lists them. Every entry that can be visited
// is; when any part could not be read the result is a kit error (MVErrorCodeFileUnknownError) for
// the folder with one underlying error per failure.
pf::Result<std::vector<std::string>> mv_globPath(const pf::FileManager& fileManager,
                                                 const std::filesystem::path& folder, bool recursively,
                                                 const std::function<bool(const std::string& name)>& predicate);

// Sets or clears the excluded-from-backup mark of the item. A missing item is a kit error
// (MVErrorCodeFileNotFound) naming its file URL, and nothing changes.
pf::Status mv_skipBackup(const pf::FileManager& fileManager, bool skip, const std::filesystem::path& item);

// The file system that holds the documents folder; nothing when it cannot be read.
std::optional<pf::FileManager::FileSystemAttributes> storageDictionary(const pf::FileManager& fileManager);
// Its size and free bytes; 0 when they cannot be read.
std::uint64_t mv_totalStorage(const pf::FileManager& fileManager);
std::uint64_t mv_freeStorage(const pf::FileManager& fileManager);

// The standard folders, fixed on first use for the rest of the run.
const std::string& mv_documentsDirectory();
const std::string& mv_cachesDirectory();
const std::string& mv_applicationSupportDirectory();
