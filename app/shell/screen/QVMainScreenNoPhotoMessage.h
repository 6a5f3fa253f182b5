#pragma once

#include <memory>

namespace pf {
class Label;
class LayoutConstraint;
class View;
}  // namespace pf
class MVView;

// The message shown over the dimmed canvas when no photo could be opened at all ("No photo could
// be opened"), centred in the part of the canvas that the features pane leaves free: beside the
// pane when the pane covers the canvas's far side. Hidden until shown.
//
// Owned by the main screen; main thread only.
class QVMainScreenNoPhotoMessage {
public:
    // Makes the label in `container`, placed over `canvas`.
    QVMainScreenNoPhotoMessage(pf::View& container, std::shared_ptr<MVView> canvas);
    QVMainScreenNoPhotoMessage(const QVMainScreenNoPhotoMessage&) = delete;
    QVMainScreenNoPhotoMessage& operator=(const QVMainScreenNoPhotoMessage&) = delete;

    const std::shared_ptr<pf::Label>& label() const { return label_; }
    void setShown(bool shown);
    // Moves the message beside `pane` (none: no pane shown); `root` is laid out again when it
    // moves.
    void place(const pf::View* pane, pf::View& root);

private:
    std::shared_ptr<pf::Label> label_;
    std::shared_ptr<MVView> canvas_;
    std::shared_ptr<pf::LayoutConstraint> centerX_, width_;
};
