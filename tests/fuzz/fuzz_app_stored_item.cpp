// A stored undo item names its files: any bytes must decode to an item whose files lie in its own
// folder and belong to its identifier, or be refused with an error. Reading its plain part and
// listing the kinds of its images never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/storage/undo/QVUndoStackObject.h"
#include "platform/runtime/KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)QVUndoStackObject::staticClass();
    (void)QVFilePath::staticClass();
    auto item = pf::KeyedUnarchiver::unarchiveObject<QVUndoStackObject>(std::span(data, size));
    if (!item) return 0;
    const auto& object = **item;
    const std::string prefix = object.identifier() + "_";
    for (const auto& [name, fileName] : object.imageNameToFileName()) {
        if (!fileName.isString()) std::abort();
        const std::string& file = fileName.string();
        if (file.rfind(prefix, 0) != 0 || file.find('/') != std::string::npos) std::abort();
    }
    (void)object.imageNameToClass();
    auto plain = object.decompressWithTargets({});
    if (!plain) std::abort();  // without targets nothing can fail
    return 0;
}
