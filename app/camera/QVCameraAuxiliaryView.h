#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVView.h"
#include "platform/graphics/AffineTransform.h"

namespace pf {
class Button;
}
class QVCameraAuxiliaryView;

class QVCameraAuxiliaryViewDelegate {
public:
    virtual ~QVCameraAuxiliaryViewDelegate() = default;
    virtual void cameraAuxiliaryViewFlipPressed(QVCameraAuxiliaryView& view) = 0;
    virtual void cameraAuxiliaryViewFlashPressed(QVCameraAuxiliaryView& view) = 0;
};

// The camera toolbar's lens-flip and flash buttons. The view changes nothing of the camera: it
// reports presses to its delegate, and the camera screen tells it which buttons show, whether
// they take touches, the flash mode to show and how far to turn the icons. A row (flip at the left
// end, flash at the right) under a regular vertical size class, a column (flash on top, flip
// below) under a compact one; its intrinsic size follows the visible buttons. Main thread only.
class QVCameraAuxiliaryView : public QVView {
public:
    // Flash modes as the capture device numbers them.
    static constexpr std::int64_t FlashModeOff = 0;
    static constexpr std::int64_t FlashModeOn = 1;
    static constexpr std::int64_t FlashModeAuto = 2;
    // The side of one button along and across the group, in points: each button keeps it without
    // its icon (one that could not be read), so that it still takes a finger.
    static constexpr double ButtonSide = 30;

    QVCameraAuxiliaryView(const pf::Rect& frame, QVCategory category) : QVView(frame), category_(category) {}
    // Creates the flip, then the flash button (whose mode starts at auto).
    static std::shared_ptr<QVCameraAuxiliaryView> make(const pf::Rect& frame, QVCategory category);

    std::shared_ptr<QVCameraAuxiliaryViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCameraAuxiliaryViewDelegate>& delegate) { delegate_ = delegate; }
    QVCategory category() const { return category_; }
    const std::shared_ptr<pf::Button>& flipButton() const { return flipButton_; }
    const std::shared_ptr<pf::Button>& flashButton() const { return flashButton_; }

    bool cameraControlsEnabled() const { return cameraControlsEnabled_; }
    void setCameraControlsEnabled(bool enabled);
    // Whether the flash (flip) button shows; the intrinsic size follows.
    bool cameraFlashModeEnabled() const { return cameraFlashModeEnabled_; }
    void setCameraFlashModeEnabled(bool enabled);
    bool cameraFlipEnabled() const { return cameraFlipEnabled_; }
    void setCameraFlipEnabled(bool enabled);
    // Reloads the flash button's images; a mode outside off, on and auto clears them.
    std::int64_t cameraFlashMode() const { return cameraFlashMode_; }
    void setCameraFlashMode(std::int64_t mode);
    // Turns both icons; the view itself does not turn.
    const pf::AffineTransform& iconTransform() const { return iconTransform_; }
    void setIconTransform(const pf::AffineTransform& transform);

    // The bundle image of a flash mode's icon, or none outside the table.
    static const char* flashIconNameForMode(std::int64_t mode);
    static constexpr const char* FlipIconName = "CameraIconFlip";

    void flipPressed();
    void flashPressed();

    pf::Size intrinsicContentSize() const override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;

private:
    void createCameraControls();
    void createFlipButton();
    void createFlashButton();
    void configureButtonImages(pf::Button& button, const char* imageName);

    QVCategory category_;
    std::weak_ptr<QVCameraAuxiliaryViewDelegate> delegate_;
    std::shared_ptr<pf::Button> flipButton_;
    std::shared_ptr<pf::Button> flashButton_;
    bool cameraControlsEnabled_ = false;
    bool cameraFlashModeEnabled_ = false;
    bool cameraFlipEnabled_ = false;
    std::int64_t cameraFlashMode_ = FlashModeAuto;
    pf::AffineTransform iconTransform_ = pf::AffineTransform::identity();
};
