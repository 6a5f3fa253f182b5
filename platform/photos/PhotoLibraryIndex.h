#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

// The small file at the root of a library that keeps what the folder tree cannot: the local
// identifier and creation date of each file, whether it is a favourite, the identifier of each
// album folder, and the header facts of each file (size, orientation) with the file's length and
// time stamp, so that they are read again only when the file changed.
//
// Paths are relative to the library root, with "/" between parts; a path that is absolute, has
// an empty, "." or ".." part, or names a hidden file is refused, so that nothing read from the
// index ever leads outside the root.
class PhotoLibraryIndex {
public:
    static constexpr const char* FileName = ".quarvel-photo-library.json";
    // The copy of the last index written, kept beside it: what an index damaged later is read from.
    static constexpr const char* KeptCopyFileName = ".quarvel-photo-library.json.kept";
    static constexpr std::int64_t Version = 1;

    struct Asset {
        std::string localIdentifier;
        std::string path;
        std::int64_t mediaType = 1;
        double creationDate = 0;
        bool favorite = false;
        std::uint32_t storedWidth = 0, storedHeight = 0;
        std::int64_t orientation = 0;  // the platform image orientation's value
        std::uint64_t fileSize = 0;
        std::int64_t modified = 0;  // nanoseconds of the file's time stamp
        bool operator==(const Asset&) const = default;
    };
    struct Album {
        std::string localIdentifier;
        std::string path;
        bool operator==(const Album&) const = default;
    };

    std::vector<Asset> assets;
    std::vector<Album> albums;

    // A file that is not an index at all (not JSON, not an object, no version) is an error
    // (PhotoLibraryErrorIndexCorrupt), and so is an index of a newer version
    // (PhotoLibraryErrorIndexNewer) unless `readNewer`: then the entries this version knows are
    // read as they are. Inside a readable index, entries that are malformed, have an unsafe path
    // or repeat an identifier or a path are dropped: the rest is kept.
    static Result<PhotoLibraryIndex> parse(std::string_view text, bool readNewer = false);
    std::string serialized() const;
    bool operator==(const PhotoLibraryIndex&) const = default;

    static bool isSafeRelativePath(std::string_view path);
};

}  // namespace pf
