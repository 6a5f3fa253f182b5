// Texture archives are read back from disk, where their metadata and contents may be damaged:
// reading any pair of files must give a texture or an error, never a crash, an assertion or a
// huge allocation.
//
// Input: one byte choosing the archive kind, two bytes giving the length of the metadata file's
// bytes, then the metadata file, then the content file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVIZCompressor.h"
#include "MVEngine/storage/MVTextureArchiver.h"

namespace {

struct Fixture {
    std::string folder;
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVTextureArchiverMemoryStorage> storage = std::make_shared<MVTextureArchiverMemoryStorage>();

    Fixture() {
        folder = (std::filesystem::temp_directory_path() / "fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        context = MVGLContext::make();
        MVGLContext::setCurrentContext(context);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    Fixture& f = fixture();
    const MVTextureArchiveType type(data[0] % 3);
    const std::size_t metadataSize = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
    const std::uint8_t* metadata = data + 3;
    const std::uint8_t* content = metadata + metadataSize;
    const std::size_t contentSize = size - 3 - metadataSize;

    MVTextureArchiver archiver(f.storage, f.folder);
    const std::string base = archiver.fullPathFromRelativePath("a");
    std::error_code ec;
    for (const char* extension : {".mat", ".jpg", ".iz", ".iz.1", ".plist"})
        std::filesystem::remove(base + extension, ec);
    write(archiver.metadataPathForRelativePath("a"), metadata, metadataSize);
    write(archiver.contentPathForType(type, "a"), content, contentSize);

    auto texture = archiver.unarchiveFromPath("a", type);
    if (texture && (texture.value()->width() <= 0 || texture.value()->height() <= 0)) std::abort();
    return 0;
}
