#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/undo/QVUndoStackObject.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// A linear editing history in one folder: items of images (files in the folder) and plain
// entries (kept in the stored form), one of them current. Stored inside its owner's record by its
// five fields.
//
// The history never loses what it had through a failure:
//   - a push writes the new item first and drops the items ahead of the current one only after
//     the write succeeded (the new item takes a fresh identifier when the position's own is still
//     used by an item about to be dropped); a staged push goes further: the dropped items keep
//     their files until the owner has stored the record that no longer names them, and a push
//     whose record could not be stored is reverted to the exact stack it replaced;
//   - undo and redo read the item first and move the position only when the read succeeded; an
//     in-place target is left as it was by a failed read.
class QVUndoStack : public pf::Model {
    PF_CLASS(QVUndoStack, pf::Model)
public:
    PF_PROPERTY(std::shared_ptr<QVFilePath>, path, Path)
    PF_PROPERTY(std::vector<std::shared_ptr<QVUndoStackObject>>, stack, Stack)
    PF_PROPERTY(bool, cleanAfterUse, CleanAfterUse, false)
    PF_READONLY_PROPERTY(std::uint64_t, itemIndex, ItemIndex, 0)
    PF_READONLY_PROPERTY(bool, excludeFromBackup, ExcludeFromBackupFlag, false)

    QVUndoStack() = default;
    ~QVUndoStack() override;

    // Prepares the folder and stores the initial item. Anything but a folder at the folder's path
    // is refused with an error ("Undo stack path exists, but is a file", logged) and left as it is.
    // A writer, when given, writes the item's images (see QVUndoStackObject::initWithDictionary).
    static pf::Result<std::shared_ptr<QVUndoStack>> initWithPath(std::shared_ptr<QVFilePath> path, bool cleanAfterUse,
                                                                 const pf::Dictionary& initialItem,
                                                                 const QVUndoStackObject::ImageWriter& writer = nullptr);

    pf::Status pushItem(const pf::Dictionary& item, const QVUndoStackObject::ImageWriter& writer = nullptr);

    // A push whose new item is written and in the stack, while the items it dropped still have
    // their files. Exactly one of commitPush (deletes the dropped items' files) and revertPush
    // (deletes the new item's files and puts the replaced items and position back) ends it.
    struct StagedPush {
        std::vector<std::shared_ptr<QVUndoStackObject>> previousStack;
        std::uint64_t previousIndex = 0;
        std::vector<std::shared_ptr<QVUndoStackObject>> dropped;
        std::shared_ptr<QVUndoStackObject> added;
    };
    pf::Result<StagedPush> stagePushItem(const pf::Dictionary& item,
                                         const QVUndoStackObject::ImageWriter& writer = nullptr);
    void commitPush(StagedPush& push);
    void revertPush(StagedPush& push);
    // Nothing (no error) when there is nothing to undo or redo.
    pf::Result<std::optional<pf::Dictionary>> undoWithTargets(const QVUndoStackTargets& targets);
    pf::Result<std::optional<pf::Dictionary>> redoWithTargets(const QVUndoStackTargets& targets);
    void popItem();
    void popItemsUntilCannotRedo();

    // Parameter assertion "Given index is not valid: %lu, object count: %lu" out of range.
    pf::Result<pf::Dictionary> itemAtIndex(std::size_t index, const QVUndoStackTargets& targets) const;
    pf::Result<pf::Dictionary> currentItemWithTargets(const QVUndoStackTargets& targets) const;
    pf::Dictionary peekCurrentItemWithoutImages() const;
    std::optional<pf::Dictionary> peekUndoItemWithoutImages() const;
    std::optional<pf::Dictionary> peekRedoItemWithoutImages() const;

    std::uint64_t count() const { return stack().size(); }
    bool canUndo() const { return itemIndex() > 1; }
    bool canRedo() const { return itemIndex() < count(); }
    std::uint64_t undoOperationsLeft() const { return itemIndex() > 0 ? itemIndex() - 1 : 0; }
    std::uint64_t sizeOnDisk() const;

    // Drops the items one of whose files is missing (each logged as an error). The position stays
    // on the current item, or when that one is dropped, moves to the nearest intact item before it
    // (else after it). Answers how many items were dropped; an empty stack has none left.
    std::size_t dropItemsWithMissingFiles();
    // Drops one item as a lost one is dropped (its files stay for the owner's sweep); the position
    // moves as above. An index out of range changes nothing.
    void dropItemAtIndex(std::size_t index);
    // Whether the file (a name in the folder) belongs to an item: an image file or what is kept
    // beside it.
    bool ownsFileNamed(const std::string& fileName) const;

    // Deletes everything in the folder and the folder; code 8 lists the failed deletions.
    pf::Status cleanStackDirectory();
    void setExcludeFromBackup(bool exclude);

    // A stored stack must be whole: a position within its items, items in its folder.
    pf::Status didLoad() override;

private:
    // Drops the items whose entry is set; answers how many.
    std::size_t dropItems(const std::vector<bool>& drop);
    void removeObjectsFromStackInRange(std::size_t location, std::size_t length);
    static void removeFilesOfObjects(const std::vector<std::shared_ptr<QVUndoStackObject>>& objects);
    std::string freshIdentifier(std::size_t position) const;
    std::string folder() const { return path() ? path()->path().value_or(std::string()) : std::string(); }

    // Only the stack that made its folder deletes it at release (copies and decoded stacks never do).
    bool ownsFolder_ = false;
};
