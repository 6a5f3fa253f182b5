#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"

class QVColorPickerViewController;
class QVFeatureColorItem;
class QVFeatureViewController;

// The colour items of a feature screen and the colour picker they open: which item the picker
// shows, the item a running colour change belongs to, and the picker's place over the canvas.
//
// The screen owns it and stays the picker's delegate (it hands each colour change on here); the
// undo step of a change goes through the screen's colour change transaction hooks. It reads the
// screen's model, canvas, bars and toolbars. Main thread only.
class QVFeatureColorPicking {
public:
    explicit QVFeatureColorPicking(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureColorPicking(const QVFeatureColorPicking&) = delete;
    QVFeatureColorPicking& operator=(const QVFeatureColorPicking&) = delete;

    // For a model with a colour picker: a hidden picker in the feature category's colours.
    void createIfNeeded();
    const std::shared_ptr<QVColorPickerViewController>& picker() const { return picker_; }
    // Puts the picker in the drawers' container with the screen as its delegate (replacing the
    // previous one).
    void setPicker(std::shared_ptr<QVColorPickerViewController> picker);

    const std::shared_ptr<QVFeatureColorItem>& activeItem() const { return activeItem_; }
    const std::shared_ptr<QVFeatureColorItem>& itemForCurrentChange() const { return itemForCurrentChange_; }

    // A colour item acting on itself shows the picker while selected; one acting on another item
    // toggles it on each selection.
    void itemSelected(const QVFeatureItemPtr& item);
    void itemDeselected(const QVFeatureItemPtr& item);
    void show(const std::shared_ptr<QVFeatureColorItem>& item);
    void hide();
    void toggle(const std::shared_ptr<QVFeatureColorItem>& item);
    void update(const std::shared_ptr<QVFeatureColorItem>& item, bool animated);
    // After a colour item's reset: animated only while the picker shows with its drawer open.
    void updateAfterReset(const QVFeatureItemPtr& item);

    static std::optional<std::string> playbackDescriptionForColorChangeOfItemWithTitle(
        const std::optional<std::string>& title);
    // One colour change is one undoable step, described with the title of the item it began on.
    void changeBegan();
    void changeEnded();

private:
    void place();

    QVFeatureViewController& screen_;
    std::shared_ptr<QVColorPickerViewController> picker_;
    // The colour item the picker shows; empty while the picker is hidden.
    std::shared_ptr<QVFeatureColorItem> activeItem_;
    // The colour item the running colour change belongs to; empty outside a change.
    std::shared_ptr<QVFeatureColorItem> itemForCurrentChange_;
};
