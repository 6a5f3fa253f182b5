// A project record and its undo stack come from the key/value store: any bytes must decode to a
// project whose history lies in its own session folder, with a position inside its items, or be
// refused with an error. No crash, assertion or exception; reading the plain parts of its steps
// touches no file outside the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVProject.h"
#include "platform/runtime/KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Make the classes known by name before the reader looks them up.
    (void)QVProject::staticClass();
    (void)QVUndoStack::staticClass();
    (void)QVUndoStackObject::staticClass();
    (void)QVFilePath::staticClass();
    (void)QVFileAsset::staticClass();
    auto project = pf::KeyedUnarchiver::unarchiveObject<QVProject>(std::span(data, size));
    if (!project) return 0;
    const auto& p = **project;
    if (!QVProject::isSessionIdentifier(p.identifier())) std::abort();
    if (auto stack = p.undoStack()) {
        if (!stack->path()->isEqual(*p.sessionPath())) std::abort();
        if (stack->itemIndex() < 1 || stack->itemIndex() > stack->count()) std::abort();
        (void)stack->peekCurrentItemWithoutImages();
        (void)stack->peekUndoItemWithoutImages();
        (void)stack->peekRedoItemWithoutImages();
        for (std::size_t i = 0; i < stack->count(); ++i) (void)p.descriptionOfEditingStepAtIndex(i);
    }
    (void)p.hasEdits();
    (void)p.metadata();
    (void)p.size();
    return 0;
}
