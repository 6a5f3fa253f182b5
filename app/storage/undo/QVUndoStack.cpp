/*
 * Keeps a linear editing history as a vector of stored items plus a one-based position: the
 * current item sits at itemIndex() - 1, undo reads the one before it and redo the one after. A
 * push has two stages: stagePushItem writes the new item and swaps the vector, then commitPush
 * deletes the replaced items' files or revertPush puts the saved vector and position back. Items
 * write and read their own image files, while the stack decides when. After decoding, didLoad
 * checks the position and paths that the other methods rely on.
 */
#include "app/storage/undo/QVUndoStack.h"

#include <filesystem>
#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileManager.h"

namespace fs = std::filesystem;

// A destructor cannot hand an error back, so a failed cleanup is logged.
QVUndoStack::~QVUndoStack() {
    if (!ownsFolder_ || !cleanAfterUse()) return;
    if (auto cleaned = cleanStackDirectory(); !cleaned)
        MVLogError("Error cleaning stack directory: %s", cleaned.error().description().c_str());
}

pf::Result<std::shared_ptr<QVUndoStack>> QVUndoStack::initWithPath(std::shared_ptr<QVFilePath> path, bool cleanAfterUse,
                                                                   const pf::Dictionary& initialItem,
                                                                   const QVUndoStackObject::ImageWriter& writer) {
    auto stack = std::make_shared<QVUndoStack>();
    stack->setPath(std::move(path));
    stack->setCleanAfterUse(cleanAfterUse);
    const std::string folder = stack->folder();
    // An absent or unresolvable path gives an empty folder name, caught here before the disk is
    // touched.
    if (folder.empty()) return qv_errorWithCode(QVErrorCodeInvalidData, "The undo stack's folder cannot be resolved");
    std::error_code error;
    const auto status = fs::status(folder, error);
    if (fs::exists(status)) {
        // Whatever stands there is somebody's: it is neither used as the folder nor replaced.
        if (!fs::is_directory(status)) {
            auto refused = qv_errorWithCode(QVErrorCodeInvalidData, "Undo stack path exists, but is a file: " + folder);
            MVLogError("Refusing the undo stack at %s: something other than a folder stands there", folder.c_str());
            return refused;
        }
    } else {
        fs::create_directories(folder, error);
        if (error) MVLogError("Error creating undo stack directory: %s", error.message().c_str());
    }
    // Set only after the refusals above, so a refused stack is released without deleting what
    // stands at the path. Because it precedes the push, a first item that cannot be stored also
    // has the folder cleaned at release when cleanAfterUse is set.
    stack->ownsFolder_ = true;
    if (auto pushed = stack->pushItem(initialItem, writer); !pushed) return pushed.error();
    return stack;
}

// Starts from the position and adds a counter until no item in the stack uses the result. With
// items "0", "1" and "2" and position 1, "1" still belongs to an item about to be dropped, so the
// answer is "1.1". Reusing "1" could overwrite files that revertPush needs.
std::string QVUndoStack::freshIdentifier(std::size_t position) const {
    std::set<std::string> used;
    for (const auto& item : stack()) used.insert(item->identifier());
    std::string identifier = std::to_string(position);
    for (unsigned generation = 1; used.count(identifier); ++generation)
        identifier = std::to_string(position) + "." + std::to_string(generation);
    return identifier;
}

pf::Status QVUndoStack::pushItem(const pf::Dictionary& item, const QVUndoStackObject::ImageWriter& writer) {
    auto staged = stagePushItem(item, writer);
    if (!staged) return staged.error();
    commitPush(*staged);
    return {};
}

pf::Result<QVUndoStack::StagedPush> QVUndoStack::stagePushItem(const pf::Dictionary& item,
                                                               const QVUndoStackObject::ImageWriter& writer) {
    // The one-based position of the current item is also the zero-based index just after it, where
    // the new item goes. With four items and itemIndex() 2, the items at indexes 2 and 3 are
    // dropped, the new one lands at index 2, and count and position both become 3.
    const std::size_t position = itemIndex();
    // Writing comes before any change to the stack, so an error returns with items and position
    // untouched. An empty writer cannot be called, hence the overload that supplies its own.
    auto stored = writer ? QVUndoStackObject::initWithDictionary(item, path(), freshIdentifier(position), writer)
                         : QVUndoStackObject::initWithDictionary(item, path(), freshIdentifier(position));
    if (!stored) return stored.error();
    StagedPush push;
    push.previousStack = stack();
    push.previousIndex = itemIndex();
    push.added = std::move(stored).value();
    auto items = stack();
    push.dropped.assign(items.begin() + static_cast<std::ptrdiff_t>(position), items.end());
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position), items.end());
    items.push_back(push.added);
    setStack(std::move(items));
    // Must follow setStack, so that count() includes the new item.
    setItemIndex(count());
    return push;
}

// Goes on after a failure, so one file that cannot be deleted does not hold back the other items.
void QVUndoStack::removeFilesOfObjects(const std::vector<std::shared_ptr<QVUndoStackObject>>& objects) {
    for (const auto& object : objects)
        if (auto removed = object->removeObjectFiles(); !removed)
            MVLogError("Error while removing stack object file: %s", removed.error().description().c_str());
}

// After this the push can no longer be reverted: the dropped files are deleted and the saved
// vector is released.
void QVUndoStack::commitPush(StagedPush& push) {
    removeFilesOfObjects(push.dropped);
    push = {};
}

// The saved vector and position go back together, since the old position belongs to the old vector
// only. Needs a push not yet ended: a cleared one would restore an empty stack.
void QVUndoStack::revertPush(StagedPush& push) {
    if (push.added) removeFilesOfObjects({push.added});
    setStack(std::move(push.previousStack));
    setItemIndex(push.previousIndex);
    push = {};
}

// At position 3 this reads index 1 and moves to 2. At position 1 only the initial item is left, so
// the answer is empty. Moving the position last keeps the current item current when the read
// fails.
pf::Result<std::optional<pf::Dictionary>> QVUndoStack::undoWithTargets(const QVUndoStackTargets& targets) {
    if (!canUndo()) return std::optional<pf::Dictionary>();
    auto item = stack()[itemIndex() - 2]->decompressWithTargets(targets);
    if (!item) return item.error();
    setItemIndex(itemIndex() - 1);
    return std::optional<pf::Dictionary>(std::move(item).value());
}

pf::Result<std::optional<pf::Dictionary>> QVUndoStack::redoWithTargets(const QVUndoStackTargets& targets) {
    if (!canRedo()) return std::optional<pf::Dictionary>();
    // Taken as an index, the position names the next item: at position 2 of 3 this reads index 2,
    // then moves to 3.
    auto item = stack()[itemIndex()]->decompressWithTargets(targets);
    if (!item) return item.error();
    setItemIndex(itemIndex() + 1);
    return std::optional<pf::Dictionary>(std::move(item).value());
}

// The range must lie within the stack. The position is not adjusted here, so a caller that may
// remove the current item has to correct it.
void QVUndoStack::removeObjectsFromStackInRange(std::size_t location, std::size_t length) {
    if (length == 0) return;
    auto items = stack();
    for (std::size_t i = location; i < location + length; ++i)
        if (auto removed = items[i]->removeObjectFiles(); !removed)
            MVLogError("Error while removing stack object file: %s", removed.error().description().c_str());
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(location),
                items.begin() + static_cast<std::ptrdiff_t>(location + length));
    setStack(std::move(items));
}

void QVUndoStack::popItem() {
    if (count() == 0) return;
    removeObjectsFromStackInRange(count() - 1, 1);
    // The position changes only if the last item was current: with three items, position 3 becomes
    // 2, while position 1 stays.
    setItemIndex(std::min<std::uint64_t>(itemIndex(), count()));
}

// Leaves the position alone, which then equals count(). With nothing to redo the length is 0 and
// nothing changes.
void QVUndoStack::popItemsUntilCannotRedo() {
    removeObjectsFromStackInRange(itemIndex(), count() - itemIndex());
}

pf::Result<pf::Dictionary> QVUndoStack::itemAtIndex(std::size_t index, const QVUndoStackTargets& targets) const {
    MVParameterAssert(index < count(), "Given index is not valid: %lu, object count: %lu",
                      static_cast<unsigned long>(index), static_cast<unsigned long>(count()));
    return stack()[index]->decompressWithTargets(targets);
}

pf::Result<pf::Dictionary> QVUndoStack::currentItemWithTargets(const QVUndoStackTargets& targets) const {
    MVParameterAssert(count() > 0, "There must be at least one item in the stack to fetch");
    return itemAtIndex(itemIndex() - 1, targets);
}

// Answers from the plain entries held in memory, so no image file is read.
pf::Dictionary QVUndoStack::peekCurrentItemWithoutImages() const {
    MVParameterAssert(count() > 0, "There must be at least one item in the stack to fetch");
    return stack()[itemIndex() - 1]->dataWithoutImages();
}

std::optional<pf::Dictionary> QVUndoStack::peekUndoItemWithoutImages() const {
    if (!canUndo()) return std::nullopt;
    return stack()[itemIndex() - 2]->dataWithoutImages();
}

std::optional<pf::Dictionary> QVUndoStack::peekRedoItemWithoutImages() const {
    if (!canRedo()) return std::nullopt;
    return stack()[itemIndex()]->dataWithoutImages();
}

// Adds up the sizes recorded in the items; the folder itself is not measured.
std::uint64_t QVUndoStack::sizeOnDisk() const {
    std::uint64_t size = 0;
    for (const auto& item : stack()) size += item->sizeOnDisk();
    return size;
}

// Takes items out of the history without touching their files. With four items at position 3 and
// the third marked, the position becomes 2; with the first three marked, the fourth is the first
// one kept and the position becomes 1; with all marked it becomes 0.
std::size_t QVUndoStack::dropItems(const std::vector<bool>& drop) {
    std::vector<std::shared_ptr<QVUndoStackObject>> kept;
    std::uint64_t index = 0;
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < stack().size(); ++i) {
        if (i < drop.size() && drop[i]) {
            ++dropped;
            continue;
        }
        kept.push_back(stack()[i]);
        // The last intact item up to the current one, else the first after it.
        if (i + 1 <= itemIndex() || index == 0) index = kept.size();
    }
    if (dropped == 0) return 0;
    setStack(std::move(kept));
    setItemIndex(index);
    return dropped;
}

// An index past the end marks nothing, so dropItems leaves the stack as it is.
void QVUndoStack::dropItemAtIndex(std::size_t index) {
    std::vector<bool> drop(count(), false);
    if (index < drop.size()) drop[index] = true;
    dropItems(drop);
}

std::size_t QVUndoStack::dropItemsWithMissingFiles() {
    const fs::path dir = folder();
    std::vector<bool> drop(count(), false);
    for (std::size_t i = 0; i < stack().size(); ++i) {
        const auto& item = stack()[i];
        std::string missing;
        // One missing file gives up the whole step, so the scan stops at the first. A recorded
        // name that is not a string counts as missing too.
        for (const auto& [_, fileName] : item->imageNameToFileName()) {
            std::error_code error;
            if (!fileName.isString() || !fs::is_regular_file(dir / fileName.string(), error)) {
                missing = fileName.isString() ? fileName.string() : fileName.description();
                break;
            }
        }
        if (!missing.empty()) {
            MVLogError("Dropping undo step %zu of %s: its file %s is missing", i + 1, dir.c_str(), missing.c_str());
            drop[i] = true;
        }
    }
    // Dropping waits until the scan is done, so the indexes in drop still match the stack.
    return dropItems(drop);
}

// Compares whole names: an item that recorded "a" owns "a" and "a.plist", but not "ab".
bool QVUndoStack::ownsFileNamed(const std::string& fileName) const {
    for (const auto& item : stack())
        for (const auto& [_, owned] : item->imageNameToFileName())
            if (owned.isString() && (fileName == owned.string() || fileName == owned.string() + ".plist")) return true;
    return false;
}

// Lists the folder before deleting, because changing a directory during iteration leaves open
// which entries the iterator still returns. A folder that cannot be listed gives
// QVErrorCodeNotFound.
pf::Status QVUndoStack::cleanStackDirectory() {
    const std::string dir = folder();
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    if (error || dir.empty())
        return pf::Error(QVErrorDomain, QVErrorCodeNotFound,
                         pf::Value(pf::Dictionary{{pf::Error::DescriptionKey, "Listing the undo folder failed"},
                                                  {QVFailingItemKey, dir}}));
    // The folder goes last, after its entries were tried one by one, so a failure names the entry
    // concerned.
    entries.push_back(dir);
    std::vector<pf::Error> failures;
    for (const auto& entry : entries) {
        std::error_code removal;
        fs::remove_all(entry, removal);
        if (removal)
            failures.push_back(qv_errorWithCode(QVErrorCodeRemovalFailed, removal.message() + ": " + entry.string()));
    }
    if (!failures.empty()) return qv_errorWithCodeUnderlyingErrors(QVErrorCodeRemovalFailed, failures);
    return {};
}

void QVUndoStack::setExcludeFromBackup(bool exclude) {
    if (exclude == excludeFromBackup()) return;
    setExcludeFromBackupFlag(exclude);
    if (auto marked = mv_skipBackup(*pf::FileManager::defaultManager(), exclude, folder()); !marked)
        MVLogError("Failed setting undo stack backup attributes: %s", marked.error().description().c_str());
}

pf::Status QVUndoStack::didLoad() {
    if (!path() || !path()->path())
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored undo stack has no folder");
    // The current-item methods subtract 1 from the position and index with it, so 0 or a value
    // above count() would reach outside the vector.
    if (stack().empty() || itemIndex() < 1 || itemIndex() > count())
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored undo stack has no current item");
    for (const auto& item : stack()) {
        // Items read and delete files through their own path, so one that differs from the stack's
        // would reach into another folder.
        if (!item) return qv_errorWithCode(QVErrorCodeInvalidData, "A stored undo stack holds an empty item");
        // Every item's files must lie in the stack's own folder.
        if (!item->path() || !item->path()->isEqual(*path()))
            return qv_errorWithCode(QVErrorCodeInvalidData, "A stored undo item lies outside its stack's folder");
    }
    return {};
}
