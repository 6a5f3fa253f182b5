#include "app/camera/QVCameraAuxiliaryView.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<QVCameraAuxiliaryView> QVCameraAuxiliaryView::make(const pf::Rect& frame, QVCategory category) {
    auto view = std::make_shared<QVCameraAuxiliaryView>(frame, category);
    view->createCameraControls();
    return view;
}

const char* QVCameraAuxiliaryView::flashIconNameForMode(std::int64_t mode) {
    switch (mode) {
        case FlashModeOff: return "CameraIconFlashOff";
        case FlashModeOn: return "CameraIconFlashOn";
        case FlashModeAuto: return "CameraIconFlashAuto";
        default: return nullptr;
    }
}

void QVCameraAuxiliaryView::createCameraControls() {
    createFlipButton();
    createFlashButton();
}

// Normal: the icon colour; highlighted: the category's colour; disabled: as normal. Without the
// image (or without a name) the button's images are cleared.
void QVCameraAuxiliaryView::configureButtonImages(pf::Button& button, const char* imageName) {
    auto image = imageName ? MVImageLoader::sharedInstance()->imageNamed(imageName) : nullptr;
    if (!image) {
        for (auto state : {pf::ControlStateNormal, pf::ControlStateHighlighted, pf::ControlStateDisabled})
            button.setImage(nullptr, state);
        return;
    }
    auto normal = qv_colorizeWithColor(*image, qv_cameraToolbarIconColor());
    const auto categoryColor = qv_colorForCategory(category_);
    button.setImage(normal, pf::ControlStateNormal);
    button.setImage(categoryColor ? qv_colorizeWithColor(*image, *categoryColor) : normal, pf::ControlStateHighlighted);
    button.setImage(normal, pf::ControlStateDisabled);
}

void QVCameraAuxiliaryView::createFlipButton() {
    flipButton_ = pf::Button::make(pf::ButtonType::Custom, pf::Rect::zero());
    configureButtonImages(*flipButton_, FlipIconName);
    flipButton_->imageView()->setContentMode(pf::ContentMode::Center);
    addSubview(flipButton_);
    pf::View* button = flipButton_.get();
    static_cast<void>(qv_makeDefaultConstraints(
        *flipButton_,
        [this, button](QVConstraintMaker& make) {
            make.add(button->leftAnchor().constraintEqualTo(leftAnchor()));
            make.add(button->heightAnchor().constraintEqualTo(heightAnchor()));
            make.add(button->widthAnchor().constraintEqualToConstant(ButtonSide));
            make.add(button->centerYAnchor().constraintEqualTo(centerYAnchor()));
        },
        [this, button](QVConstraintMaker& make) {
            make.add(button->bottomAnchor().constraintEqualTo(bottomAnchor()));
            make.add(button->widthAnchor().constraintEqualTo(widthAnchor()));
            make.add(button->heightAnchor().constraintEqualToConstant(ButtonSide));
            make.add(button->centerXAnchor().constraintEqualTo(centerXAnchor()));
        }));
    std::weak_ptr<QVCameraAuxiliaryView> weakSelf = std::static_pointer_cast<QVCameraAuxiliaryView>(shared_from_this());
    flipButton_->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto self = weakSelf.lock()) self->flipPressed();
        },
        pf::ControlEventTouchUpInside);
}

void QVCameraAuxiliaryView::createFlashButton() {
    flashButton_ = pf::Button::make(pf::ButtonType::Custom, pf::Rect::zero());
    flashButton_->imageView()->setContentMode(pf::ContentMode::Center);
    addSubview(flashButton_);
    pf::View* button = flashButton_.get();
    static_cast<void>(qv_makeDefaultConstraints(
        *flashButton_,
        [this, button](QVConstraintMaker& make) {
            make.add(button->rightAnchor().constraintEqualTo(rightAnchor()));
            make.add(button->heightAnchor().constraintEqualTo(heightAnchor()));
            make.add(button->widthAnchor().constraintEqualToConstant(ButtonSide));
            make.add(button->centerYAnchor().constraintEqualTo(centerYAnchor()));
        },
        [this, button](QVConstraintMaker& make) {
            make.add(button->topAnchor().constraintEqualTo(topAnchor()));
            make.add(button->widthAnchor().constraintEqualTo(widthAnchor()));
            make.add(button->heightAnchor().constraintEqualToConstant(ButtonSide));
            make.add(button->centerXAnchor().constraintEqualTo(centerXAnchor()));
        }));
    std::weak_ptr<QVCameraAuxiliaryView> weakSelf = std::static_pointer_cast<QVCameraAuxiliaryView>(shared_from_this());
    flashButton_->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto self = weakSelf.lock()) self->flashPressed();
        },
        pf::ControlEventTouchUpInside);
    setCameraFlashMode(FlashModeAuto);
}

void QVCameraAuxiliaryView::setCameraControlsEnabled(bool enabled) {
    cameraControlsEnabled_ = enabled;
    flipButton_->setEnabled(enabled);
    flashButton_->setEnabled(enabled);
}

void QVCameraAuxiliaryView::setCameraFlashModeEnabled(bool enabled) {
    cameraFlashModeEnabled_ = enabled;
    flashButton_->setHidden(!enabled);
    if (pf::Status s = invalidateIntrinsicContentSize(); !s) pf::logLayoutFailure(s, "the camera's flash button showed or hid");
}

void QVCameraAuxiliaryView::setCameraFlipEnabled(bool enabled) {
    cameraFlipEnabled_ = enabled;
    flipButton_->setHidden(!enabled);
    if (pf::Status s = invalidateIntrinsicContentSize(); !s) pf::logLayoutFailure(s, "the camera's flip button showed or hid");
}

void QVCameraAuxiliaryView::setCameraFlashMode(std::int64_t mode) {
    cameraFlashMode_ = mode;
    configureButtonImages(*flashButton_, flashIconNameForMode(mode));
}

void QVCameraAuxiliaryView::setIconTransform(const pf::AffineTransform& transform) {
    iconTransform_ = transform;
    flipButton_->setTransform(transform);
    flashButton_->setTransform(transform);
}

void QVCameraAuxiliaryView::flipPressed() {
    if (auto delegate = delegate_.lock()) delegate->cameraAuxiliaryViewFlipPressed(*this);
}

void QVCameraAuxiliaryView::flashPressed() {
    if (auto delegate = delegate_.lock()) delegate->cameraAuxiliaryViewFlashPressed(*this);
}

pf::Size QVCameraAuxiliaryView::intrinsicContentSize() const {
    const double spacing = qv_cameraToolbarButtonsSpacing(*pf::Screen::mainScreen());
    const int visible = (flipButton_ && !flipButton_->isHidden() ? 1 : 0) + (flashButton_ && !flashButton_->isHidden() ? 1 : 0);
    const double length = visible > 0 ? visible * ButtonSide + spacing * (visible - 1) : 0;
    const double thickness = visible > 0 ? ButtonSide : 0;
    pf::Size size{length, thickness};
    qv_verticalRegular(
        traitCollection(), [&] { size = pf::Size{length, thickness}; }, [&] { size = pf::Size{thickness, length}; });
    return size;
}

void QVCameraAuxiliaryView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVView::traitCollectionDidChange(previous);
    if (pf::Status s = invalidateIntrinsicContentSize(); !s) pf::logLayoutFailure(s, "the camera controls' traits changed");
}
