#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pf {

// The hidden files a library's writer makes in an album folder before a new photo or video takes
// its name there: a photo's bytes under ".photo.jpg.Ab12Cd" (the stem "photo" and the file's
// extension, as FileIO::writeStaged names it), a video's copy under ".VID_0001.mp4.partial". A
// crash between the write and the naming leaves such a file behind; the library removes these
// leftovers when it opens its root. The files writers of this process are still working on are
// known here, process-wide, so that a library opened meanwhile on the same folder leaves them be.
// All members may be called from any thread.
class PhotoStagedFiles {
public:
    // The stem a photo's staged file is written under for the extension (".jpg" gives "photo.jpg").
    static std::string photoStem(const std::string& extension);
    // The hidden name a video's copy is made under before it takes `name` ("VID_0001.mp4").
    static std::string videoPartialName(const std::string& name);
    // Whether `name` is exactly one of the two kinds of staged names above (and nothing else a
    // user might keep hidden in the folder).
    static bool isStagedName(const std::string& name);

    // A write into `folder` under way, from before its staged file is made until the file is
    // held (or the write has failed): while one is, no leftover of that folder is removed.
    class Writing {
    public:
        explicit Writing(const std::filesystem::path& folder);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;
        // The write made `file`: it is held until released.
        void hold(const std::filesystem::path& file);

    private:
        // The folder as the file system knows it, when it is there.
        bool known_ = false;
        std::uint64_t device_ = 0, inode_ = 0;
    };
    // The staged file has taken its name or was removed.
    static void release(const std::filesystem::path& file);

    // Removes the staged leftovers in `folder` (not below it) that no writer of this process holds;
    // answers how many went. Only regular files are removed.
    static std::size_t removeLeftovers(const std::filesystem::path& folder);
};

}  // namespace pf
