/*
 * Turns the photo library index between JSON text and its lists of assets and albums. Reading is
 * strict about the whole and lenient about the parts: text that is not a JSON object with a usable
 * version is refused with an error, while a bad entry is skipped and the others kept. The
 * range-checked number readers and the path check stand between the text and the fields, so a
 * value out of range is not cast or stored. Writing uses the same keys that reading looks up, so a
 * key must change in both places.
 */
#include "platform/photos/PhotoLibraryIndex.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibraryError.h"

namespace pf {

namespace {

Error corrupt(const std::string& why) {
    return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorIndexCorrupt, "Photo library index damaged: " + why);
}

// Takes a number stored as a double too, as long as it is whole: 640.0 gives 640, 1.5 is refused.
// The range test is written as a negation so that NaN, which fails both comparisons, is refused
// before the cast.
bool readUInt32(const Value& v, std::uint32_t& out) {
    if (!v.isNumber()) return false;
    const double d = v.doubleValue();
    if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d)) return false;
    out = static_cast<std::uint32_t>(d);
    return true;
}

// Accepts integers only, because a double cannot hold each 64-bit value exactly, such as a time
// stamp in nanoseconds. `out` is left untouched on failure.
bool readInt(const Value& v, std::int64_t low, std::int64_t high, std::int64_t& out) {
    if (!v.isInteger()) return false;
    // An unsigned value above INT64_MAX has no signed equivalent, so it must be turned away before
    // intValue().
    if (v.type() == Value::Type::UInt && v.uintValue() > static_cast<std::uint64_t>(INT64_MAX)) return false;
    const std::int64_t i = v.intValue();
    if (i < low || i > high) return false;
    out = i;
    return true;
}

}  // namespace

bool PhotoLibraryIndex::isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.size() > 4096 || path.front() == '/') return false;
    std::size_t start = 0;
    // `<=` gives a trailing slash its own empty part: for "a/" the second pass starts at 2, the
    // size, and refuses the path. "a/b" ends with start at 4, past its size of 3.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part.front() == '.') return false;  // also "." and ".."
        for (char c : part)
            if (c == '\0' || c == '\\') return false;
        start = end + 1;
    }
    return true;
}

Result<PhotoLibraryIndex> PhotoLibraryIndex::parse(std::string_view text, bool readNewer) {
    auto parsed = Json::parse(text);
    if (!parsed) return corrupt(parsed.error().localizedDescription());
    const Value& root = *parsed;
    if (!root.isDictionary()) return corrupt("not an object");
    std::int64_t version = 0;
    if (!readInt(root["version"], 1, INT64_MAX, version)) return corrupt("unknown version");
    if (version > Version && !readNewer)
        return Error(PhotoLibraryErrorDomain, PhotoLibraryErrorIndexNewer,
                     "The photo library index was written by a newer version (" + std::to_string(version) +
                         "); the library can be read but not changed");
    if (version < Version) return corrupt("unknown version");

    PhotoLibraryIndex index;
    // One pair of sets serves assets and albums alike, so an album that repeats an asset's
    // identifier or path is dropped; the first entry read wins.
    std::unordered_set<std::string> identifiers, paths;
    // A missing list, or one that is not an array, counts as empty and is no error.
    if (const Array* assets = root["assets"].asArray()) {
        for (const Value& e : *assets) {
            Asset a;
            const std::string* id = e["id"].asString();
            const std::string* path = e["path"].asString();
            if (!id || id->empty() || id->size() > 256 || !path || !isSafeRelativePath(*path)) continue;
            if (!e["created"].isNumber() || !std::isfinite(e["created"].doubleValue())) continue;
            a.localIdentifier = *id;
            a.path = *path;
            a.creationDate = e["created"].doubleValue();
            a.favorite = e["favorite"].boolValue();
            if (!readInt(e["mediaType"], 1, 3, a.mediaType)) continue;
            // Header facts are a cache: when damaged they are read from the file again.
            std::int64_t modified = 0, orientation = 0;
            std::uint32_t width = 0, height = 0;
            // All five facts are taken or none: with a good width but orientation 9, the entry
            // stays and its facts keep their zero defaults.
            if (readUInt32(e["width"], width) && readUInt32(e["height"], height) &&
                readInt(e["orientation"], 0, 7, orientation) && e["fileSize"].isInteger() &&
                readInt(e["modified"], INT64_MIN, INT64_MAX, modified)) {
                a.storedWidth = width;
                a.storedHeight = height;
                a.orientation = orientation;
                a.fileSize = e["fileSize"].uintValue();
                a.modified = modified;
            }
            // Comes after the other checks, so that a malformed entry does not claim an identifier
            // or path that a good one further on uses.
            if (!identifiers.insert(a.localIdentifier).second || !paths.insert(a.path).second) continue;
            index.assets.push_back(std::move(a));
        }
    }
    if (const Array* albums = root["albums"].asArray()) {
        for (const Value& e : *albums) {
            const std::string* id = e["id"].asString();
            const std::string* path = e["path"].asString();
            if (!id || id->empty() || id->size() > 256 || !path || !isSafeRelativePath(*path)) continue;
            if (!identifiers.insert(*id).second || !paths.insert(*path).second) continue;
            index.albums.push_back({*id, *path});
        }
    }
    return index;
}

// An empty string means that the JSON could not be written, since even an empty index has text.
std::string PhotoLibraryIndex::serialized() const {
    Array assetValues;
    assetValues.reserve(assets.size());
    for (const Asset& a : assets) {
        assetValues.push_back(Value(Dictionary{
            {Value("id"), Value(a.localIdentifier)},
            {Value("path"), Value(a.path)},
            {Value("mediaType"), Value(static_cast<long long>(a.mediaType))},
            {Value("created"), Value(a.creationDate)},
            {Value("favorite"), Value(a.favorite)},
            {Value("width"), Value(a.storedWidth)},
            {Value("height"), Value(a.storedHeight)},
            {Value("orientation"), Value(static_cast<long long>(a.orientation))},
            {Value("fileSize"), Value(static_cast<unsigned long long>(a.fileSize))},
            {Value("modified"), Value(static_cast<long long>(a.modified))},
        }));
    }
    Array albumValues;
    for (const Album& a : albums)
        albumValues.push_back(
            Value(Dictionary{{Value("id"), Value(a.localIdentifier)}, {Value("path"), Value(a.path)}}));
    // Writes this code's own Version, whatever version was parsed, and only the fields known here;
    // an index read with `readNewer` would lose the rest if written back.
    const Value root(Dictionary{{Value("version"), Value(static_cast<long long>(Version))},
                                {Value("assets"), Value(std::move(assetValues))},
                                {Value("albums"), Value(std::move(albumValues))}});
    auto text = Json::write(root);
    return text ? *text : std::string();
}

}  // namespace pf
