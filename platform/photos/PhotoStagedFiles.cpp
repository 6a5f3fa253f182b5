/*
 * Tells unfinished photo and video files left by an earlier run from those this process is still
 * writing, and removes the former. One mutex-guarded registry, shared by the whole process, counts
 * the writes under way in each folder and lists the staged photos waiting to be named. A writer
 * opens a Writing on the folder, holds the finished file before that Writing ends, and releases it
 * once it is renamed or removed. The sweep skips busy folders and held files, so a file must be
 * covered by one or the other throughout.
 */
#include "platform/photos/PhotoStagedFiles.h"

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/foundation/LogSink.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

// The extensions the writer gives new photos and videos.
constexpr const char* stagedPhotoExtensions[] = {".jpg", ".png", ".tiff"};
constexpr const char* stagedVideoExtensions[] = {".mp4", ".mov", ".m4v"};
// The letters the unique part of a staged name is made of (mkostemp's six).
constexpr std::size_t stagedUniqueLength = 6;

// A file or folder as the file system knows it, so that two spellings of one path are one.
using StagedFileId = std::pair<dev_t, ino_t>;

std::optional<StagedFileId> stagedFileIdOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return StagedFileId{st.st_dev, st.st_ino};
}

// Both maps are read and changed only under the mutex. A folder has an entry in `writing` only
// while its count is above zero, since the sweep tests for presence, not for the number.
struct StagedFilesRegistry {
    std::mutex mutex;
    std::map<StagedFileId, int> writing;       // folders with writes under way
    std::map<std::string, StagedFileId> held;  // staged files by the path their writer knows
};

StagedFilesRegistry& stagedFilesRegistry() {
    static StagedFilesRegistry shared;
    return shared;
}

bool isStagedUniquePart(const std::string& text) {
    // The unsigned type matters: isalnum is undefined for negative char values, which non-ASCII
    // names can give. Empty text passes, so the caller checks the length.
    for (unsigned char c : text)
        if (!std::isalnum(c)) return false;
    return true;
}

bool isStagedNumber(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isdigit(c)) return false;
    return !text.empty();
}

bool stagedNameEndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ".photo.jpg.Ab12Cd"
bool isStagedPhotoName(const std::string& name) {
    for (const char* extension : stagedPhotoExtensions) {
        const std::string prefix = "." + PhotoStagedFiles::photoStem(extension) + ".";
        // For ".jpg" the prefix ".photo.jpg." has 11 characters, so only names of exactly 17 go on
        // to the comparison.
        if (name.size() == prefix.size() + stagedUniqueLength && name.compare(0, prefix.size(), prefix) == 0 &&
            isStagedUniquePart(name.substr(prefix.size())))
            return true;
    }
    return false;
}

// ".VID_0001.mp4.partial"
bool isVideoPartialName(const std::string& name) {
    const std::string prefix = ".VID_", suffix = ".partial";
    if (name.compare(0, prefix.size(), prefix) != 0 || !stagedNameEndsWith(name, suffix)) return false;
    // Prefix and suffix cannot overlap, so the length never underflows: ".VID_0001.mp4.partial"
    // has 21 characters, less 5 and 8 leaves "0001.mp4".
    const std::string inner = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (const char* extension : stagedVideoExtensions) {
        if (!stagedNameEndsWith(inner, extension)) continue;
        const std::string number = inner.substr(0, inner.size() - std::char_traits<char>::length(extension));
        // The writer pads numbers to four digits but lets them grow, so 10000 gives five.
        if (number.size() >= 4 && isStagedNumber(number)) return true;
    }
    return false;
}

}  // namespace

std::string PhotoStagedFiles::photoStem(const std::string& extension) {
    return "photo" + extension;
}

std::string PhotoStagedFiles::videoPartialName(const std::string& name) {
    return "." + name + ".partial";
}

bool PhotoStagedFiles::isStagedName(const std::string& name) {
    return isStagedPhotoName(name) || isVideoPartialName(name);
}

PhotoStagedFiles::Writing::Writing(const fs::path& folder) {
    StagedFilesRegistry& shared = stagedFilesRegistry();
    std::lock_guard lock(shared.mutex);
    // A folder that is not there yet cannot hold a leftover; the write itself will fail.
    const auto id = stagedFileIdOf(folder);
    if (!id) return;
    ++shared.writing[*id];
    // Set only once the count is raised, so the destructor takes back nothing that was not added.
    known_ = true;
    device_ = static_cast<std::uint64_t>(id->first);
    inode_ = static_cast<std::uint64_t>(id->second);
}

PhotoStagedFiles::Writing::~Writing() {
    if (!known_) return;
    StagedFilesRegistry& shared = stagedFilesRegistry();
    std::lock_guard lock(shared.mutex);
    auto found = shared.writing.find(StagedFileId{static_cast<dev_t>(device_), static_cast<ino_t>(inode_)});
    // With two writes in one folder the first to end leaves a count of 1, and the folder stays
    // busy until the second ends.
    if (found != shared.writing.end() && --found->second <= 0) shared.writing.erase(found);
}

void PhotoStagedFiles::Writing::hold(const fs::path& file) {
    StagedFilesRegistry& shared = stagedFilesRegistry();
    std::lock_guard lock(shared.mutex);
    if (auto id = stagedFileIdOf(file)) shared.held[file.string()] = *id;
}

void PhotoStagedFiles::release(const fs::path& file) {
    StagedFilesRegistry& shared = stagedFilesRegistry();
    std::lock_guard lock(shared.mutex);
    // Looked up by path text, not by file identity, because after a rename nothing is left at the
    // staged path to examine.
    shared.held.erase(file.string());
}

std::size_t PhotoStagedFiles::removeLeftovers(const fs::path& folder) {
    StagedFilesRegistry& shared = stagedFilesRegistry();
    // Kept locked to the end, so no write can register in this folder between the check and the
    // removals.
    std::lock_guard lock(shared.mutex);
    const auto folderId = stagedFileIdOf(folder);
    if (!folderId || shared.writing.count(*folderId)) return 0;
    std::set<StagedFileId> held;
    for (const auto& [path, id] : shared.held) held.insert(id);

    // Gathered first and removed afterwards, so the folder is not altered while it is being
    // iterated.
    std::vector<fs::path> leftovers;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!isStagedName(it->path().filename().string())) continue;
        std::error_code sec;
        // symlink_status does not follow links, so a link or folder with a matching name is left
        // alone.
        if (!fs::is_regular_file(it->symlink_status(sec)) || sec) continue;
        auto id = stagedFileIdOf(it->path());
        if (!id || held.count(*id)) continue;
        leftovers.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const auto& path : leftovers) {
        std::error_code rec;
        // A file already gone gives false without an error, and is neither counted nor logged.
        if (fs::remove(path, rec)) {
            ++removed;
            log(LogLevel::Info, "Removed the unfinished photo file " + path.string() + " left by an earlier run");
        } else if (rec) {
            log(LogLevel::Warning, "Cannot remove the unfinished photo file " + path.string() + ": " + rec.message());
        }
    }
    return removed;
}

}  // namespace pf
