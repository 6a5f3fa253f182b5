/*
 * Builds a bar with a Camera and a Photos button and turns presses into delegate calls. The
 * buttons carry their section as a tag, and a press is compared with the selected section before
 * it is passed on. The bar does not change its own selection on a press: the owner answers by
 * calling setSelectedSection, which marks the matching button.
 */
#include "app/library/drawer/QVPhotoDrawerTopBarView.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/bars/QVTopBarView.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Button.h"

QVPhotoDrawerTopBarView::QVPhotoDrawerTopBarView(const pf::Rect& frame, QVCategory category)
    : QVView(frame), category_(category) {}

// Creation takes two steps because wiring the buttons calls shared_from_this, which needs a
// shared_ptr to own the bar already and so cannot run in the constructor. A bar constructed
// directly has null buttons, and the selection and alpha methods dereference them.
std::shared_ptr<QVPhotoDrawerTopBarView> QVPhotoDrawerTopBarView::make(const pf::Rect& frame, QVCategory category) {
    auto bar = std::make_shared<QVPhotoDrawerTopBarView>(frame, category);
    bar->buildTopBarView();
    return bar;
}

pf::Rect QVPhotoDrawerTopBarView::buttonFrame() {
    return pf::Rect{pf::Point{0, 0}, qv_topBarItemSize(*pf::Screen::mainScreen())};
}

void QVPhotoDrawerTopBarView::buildTopBarView() {
    photosButton_ = buttonForSection(QVPhotoDrawerSectionPhotos, "MainTopbarIconPhotos");
    cameraButton_ = buttonForSection(QVPhotoDrawerSectionCamera, "MainTopbarIconCamera");
    // One empty slot at each end puts the two sections in the middle slots of four.
    auto placeholder = pf::Button::make(pf::ButtonType::Custom, buttonFrame());
    placeholder->setEnabled(false);
    topBarView_ = QVTopBarView::initWithButtons({placeholder, cameraButton_, photosButton_, placeholder});
    addSubview(topBarView_);
    if (pf::Status s = topBarView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Photo drawer top bar layout: %s", s.error().description().c_str());
    pf::Status layout = pf::LayoutConstraint::activate({
        topBarView_->leftAnchor().constraintEqualTo(leftAnchor()),
        topBarView_->rightAnchor().constraintEqualTo(rightAnchor()),
        topBarView_->topAnchor().constraintEqualTo(topAnchor()),
        topBarView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
    if (!layout) MVLogError("Photo drawer top bar layout: %s", layout.error().description().c_str());
}

std::shared_ptr<pf::Button> QVPhotoDrawerTopBarView::buttonForSection(QVPhotoDrawerSection section,
                                                                      const std::string& imageName) {
    auto button = pf::Button::make(pf::ButtonType::Custom, buttonFrame());
    configureButton(*button, section, imageName);
    return button;
}

void QVPhotoDrawerTopBarView::configureButton(pf::Button& button, QVPhotoDrawerSection section,
                                              const std::string& imageName) {
    // Without the image the button stays blank but still gets its tag and action below, so it can
    // be pressed.
    if (auto image = MVImageLoader::sharedInstance()->imageNamed(imageName)) {
        button.setImage(qv_colorizeWithColor(*image, qv_inactiveColor()), pf::ControlStateNormal);
        if (auto color = qv_colorForCategory(category_)) {
            auto marked = qv_colorizeWithColor(*image, *color);
            // Selected and highlighted together form a state of their own, so it needs its own
            // entry to keep the category colour while a selected button is held down.
            const std::uint32_t states[] = {pf::ControlStateHighlighted, pf::ControlStateSelected,
                                            pf::ControlStateSelected | pf::ControlStateHighlighted};
            for (std::uint32_t state : states) button.setImage(marked, state);
        }
    }
    button.imageView()->setContentMode(pf::ContentMode::Center);
    // buttonPressed reads the section back from this tag.
    button.setTag(section);
    // The bar owns the button and the button owns the action, so a strong capture would form a
    // cycle and keep the bar alive.
    std::weak_ptr<QVPhotoDrawerTopBarView> weakSelf =
        std::static_pointer_cast<QVPhotoDrawerTopBarView>(shared_from_this());
    button.addAction(
        [weakSelf](pf::Control& sender, pf::Event*) {
            if (auto self = weakSelf.lock()) self->buttonPressed(sender);
        },
        pf::ControlEventTouchUpInside);
}

// Does not notify the delegate, so the owner can call it from within the press callback without a
// loop.
void QVPhotoDrawerTopBarView::setSelectedSection(QVPhotoDrawerSection section) {
    selectedSection_ = section;
    cameraButton_->setSelected(section == QVPhotoDrawerSectionCamera);
    photosButton_->setSelected(section == QVPhotoDrawerSectionPhotos);
}

double QVPhotoDrawerTopBarView::photosButtonAlpha() const {
    return photosButton_->alpha();
}

void QVPhotoDrawerTopBarView::setPhotosButtonAlpha(double alpha) {
    photosButton_->setAlpha(alpha);
}

double QVPhotoDrawerTopBarView::cameraButtonAlpha() const {
    return cameraButton_->alpha();
}

void QVPhotoDrawerTopBarView::setCameraButtonAlpha(double alpha) {
    cameraButton_->setAlpha(alpha);
}

void QVPhotoDrawerTopBarView::buttonPressed(const pf::View& button) {
    // A second press on the current section stops here, so the delegate hears of presses that ask
    // for a change.
    if (button.tag() == selectedSection_) return;
    if (auto delegate = delegate_.lock()) delegate->photoDrawerTopBarView(*this, button.tag());
}
