/*
 * Reads and writes property lists and raw data, lists folders, and reports storage and standard
 * folders, with file access going through the file manager passed in. The dictionary functions
 * reduce every failure to false or a nil value, while the data functions return the file manager's
 * result as it is. Folder listing and the backup mark build kit errors that carry the path or file
 * URL concerned. The storage figures share one attribute lookup on the documents folder.
 */
#include "MVKit/MVFileManager.h"

#include <mutex>

#include "MVKit/MVError.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/PropertyList.h"

bool mv_writeDictionary(const pf::FileManager& fileManager, const pf::Value& dictionary,
                        const std::filesystem::path& path) {
    // The reader below accepts only a dictionary at the root, so anything else is refused before a
    // file is touched.
    if (!dictionary.isDictionary()) return false;
    auto bytes = pf::PropertyList::write(dictionary, pf::PropertyList::Format::Xml);
    if (!bytes) return false;
    return fileManager.writeData(*bytes, path, pf::FileManager::DataWritingAtomic).ok();
}

pf::Value mv_dictionaryWithContentsOfFile(const pf::FileManager& fileManager, const std::filesystem::path& path) {
    auto bytes = fileManager.contentsOfFile(path, 0);
    if (!bytes) return {};
    auto value = pf::PropertyList::read(std::span<const std::uint8_t>(*bytes));
    // The first test guards the second: a failed parse has no value to ask for its type.
    if (!value || !value->isDictionary()) return {};
    return *value;
}

pf::Status mv_writeData(const pf::FileManager& fileManager, std::span<const std::uint8_t> data,
                        const std::filesystem::path& path, unsigned options) {
    return fileManager.writeData(data, path, options);
}

pf::Result<pf::Data> mv_dataWithContentsOfFile(const pf::FileManager& fileManager, const std::filesystem::path& path,
                                               unsigned options) {
    return fileManager.contentsOfFile(path, options);
}

// Names carry no folder, so a recursive listing of a/x.png and b/x.png yields "x.png" twice.
pf::Result<std::vector<std::string>> mv_globPath(const pf::FileManager& fileManager,
                                                 const std::filesystem::path& folder, bool recursively,
                                                 const std::function<bool(const std::string& name)>& predicate) {
    std::vector<pf::Error> errors;
    std::vector<std::string> names;
    fileManager.enumerateDirectory(
        folder, recursively,
        [&](const std::filesystem::path& entry) {
            const std::string name = entry.filename().string();
            // An empty predicate accepts every entry; calling it untested would throw
            // std::bad_function_call.
            if (!predicate || predicate(name)) names.push_back(name);
        },
        [&](const std::filesystem::path& at, const pf::Error& error) {
            // Wraps the original error with the URL where it occurred, so the combined error tells
            // the failures apart.
            errors.push_back(
                mv_errorWithCodeUrlUnderlyingError(MVErrorCodeFileUnknownError, pf::fileURLStringWithPath(at), error));
            // True asks the enumeration to go on past the failure, which lets later failures be
            // collected too.
            return true;
        });
    // One failure is enough to discard the names gathered so far; callers never get a partial list
    // as a success.
    if (!errors.empty())
        return mv_errorWithCodePathUnderlyingErrors(MVErrorCodeFileUnknownError, folder.string(), errors);
    return names;
}

pf::Status mv_skipBackup(const pf::FileManager& fileManager, bool skip, const std::filesystem::path& item) {
    if (!fileManager.fileExistsAtPath(item))
        return mv_errorWithCodeUrl(MVErrorCodeFileNotFound, pf::fileURLStringWithPath(item));
    return fileManager.setExcludedFromBackup(item, skip);
}

std::optional<pf::FileManager::FileSystemAttributes> storageDictionary(const pf::FileManager& fileManager) {
    auto attributes = fileManager.attributesOfFileSystemForPath(mv_documentsDirectory());
    if (!attributes) return std::nullopt;
    return *attributes;
}

std::uint64_t mv_totalStorage(const pf::FileManager& fileManager) {
    const auto attributes = storageDictionary(fileManager);
    // A result of 0 therefore means that the attributes could not be read, or that the size really
    // is 0; callers cannot tell which.
    return attributes ? attributes->size : 0;
}

std::uint64_t mv_freeStorage(const pf::FileManager& fileManager) {
    const auto attributes = storageDictionary(fileManager);
    return attributes ? attributes->freeSize : 0;
}

const std::string& mv_documentsDirectory() {
    static const std::string path = pf::AppFolders::documentsDirectory().string();
    return path;
}

const std::string& mv_cachesDirectory() {
    static const std::string path = pf::AppFolders::cachesDirectory().string();
    return path;
}

const std::string& mv_applicationSupportDirectory() {
    static const std::string path = pf::AppFolders::applicationSupportDirectory().string();
    return path;
}
