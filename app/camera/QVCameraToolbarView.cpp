/*
 * Shows the newest camera roll photo as a button beside the auxiliary camera controls and passes
 * presses on both to the delegate. The camera roll collection is fetched once at creation and its
 * assets are then observed; each change leads to photosUpdated, which requests a thumbnail if the
 * last asset is a different one. Control state such as the flash mode is held by the auxiliary
 * view, and the toolbar forwards to it. Callbacks capture the toolbar weakly, so a late answer
 * finds it gone and does nothing.
 */
#include "app/camera/QVCameraToolbarView.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<QVCameraToolbarView> QVCameraToolbarView::make(
    const pf::Rect& frame, QVCategory category, std::shared_ptr<QVPhotosAssetCollectionProvider> cameraRollProvider) {
    // The steps below need an owning shared_ptr for shared_from_this, so they can't move into the
    // constructor. The photo button comes first because the auxiliary view's constraints refer to
    // it, and the fetch comes last because its answer puts a picture into that button.
    auto toolbar = std::make_shared<QVCameraToolbarView>(frame, category);
    toolbar->setBackgroundColor(qv_cameraToolbarBackgroundColor());
    toolbar->createLastPhotoButton();
    toolbar->createCameraAuxiliaryView();
    toolbar->cameraRollProvider_ = cameraRollProvider ? std::move(cameraRollProvider)
                                                      : QVPhotosAssetCollectionProvider::providerWithCameraRoll();
    toolbar->fetchSavedPhotosAssetCollection();
    return toolbar;
}

QVCameraToolbarView::~QVCameraToolbarView() {
    // Nobody is left to show the thumbnail, so a request still in progress is given up.
    if (thumbnailOperation_) thumbnailOperation_->cancel();
}

void QVCameraToolbarView::createLastPhotoButton() {
    lastPhotoButton_ = pf::Button::make(pf::ButtonType::Custom, pf::Rect::zero());
    lastPhotoButton_->setBackgroundColor(qv_photoThumbnailBackgroundColor());
    lastPhotoButton_->imageView()->setContentMode(pf::ContentMode::ScaleAspectFill);
    lastPhotoButton_->setClipsToBounds(true);
    addSubview(lastPhotoButton_);
    std::weak_ptr<QVCameraToolbarView> weakSelf = std::static_pointer_cast<QVCameraToolbarView>(shared_from_this());
    lastPhotoButton_->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto self = weakSelf.lock()) self->didSelectAsset();
        },
        pf::ControlEventTouchUpInside);

    const pf::Screen& screen = *pf::Screen::mainScreen();
    const pf::Size item = qv_photoDrawerItemSize(screen);
    const double barHeight = qv_toolbarHeight(screen);
    pf::View* button = lastPhotoButton_.get();
    // Two layouts for the same button: the first puts it at the right end, centred vertically, the
    // second at the top, centred horizontally. The inset centres it in a square as wide as the
    // bar: with a bar of 100 and an item of 60 the gap is 20.
    static_cast<void>(qv_makeDefaultConstraints(
        *lastPhotoButton_,
        [this, button, item, barHeight](QVConstraintMaker& make) {
            make.add(button->widthAnchor().constraintEqualToConstant(item.width));
            make.add(button->heightAnchor().constraintEqualToConstant(item.height));
            make.add(button->centerYAnchor().constraintEqualTo(centerYAnchor()));
            // The offset is negative because it moves the button left, inwards from the toolbar's
            // right edge.
            make.add(button->rightAnchor().constraintEqualTo(rightAnchor(), -(barHeight - item.width) / 2));
        },
        [this, button, item, barHeight](QVConstraintMaker& make) {
            make.add(button->widthAnchor().constraintEqualToConstant(item.width));
            make.add(button->heightAnchor().constraintEqualToConstant(item.height));
            make.add(button->centerXAnchor().constraintEqualTo(centerXAnchor()));
            make.add(button->topAnchor().constraintEqualTo(topAnchor(), (barHeight - item.height) / 2));
        }));
}

void QVCameraToolbarView::createCameraAuxiliaryView() {
    auxiliaryView_ = QVCameraAuxiliaryView::make(pf::Rect::zero(), category_);
    auxiliaryView_->setDelegate(
        std::static_pointer_cast<QVCameraAuxiliaryViewDelegate>(std::static_pointer_cast<QVCameraToolbarView>(shared_from_this())));
    addSubview(auxiliaryView_);
    const double offset = qv_cameraToolbarButtonsOffset(*pf::Screen::mainScreen());
    pf::View* group = auxiliaryView_.get();
    pf::View* thumbnail = lastPhotoButton_.get();
    // The first two layouts pin the controls to the end opposite the photo button, left or bottom.
    // The third places them next to the photo instead, ending one offset before its left edge,
    // which is why both views must already be subviews here.
    static_cast<void>(qv_makeDefaultConstraints(
        *auxiliaryView_,
        [this, group, offset](QVConstraintMaker& make) {
            make.add(group->centerYAnchor().constraintEqualTo(centerYAnchor()));
            make.add(group->leftAnchor().constraintEqualTo(leftAnchor(), offset));
        },
        [this, group, offset](QVConstraintMaker& make) {
            make.add(group->centerXAnchor().constraintEqualTo(centerXAnchor()));
            make.add(group->bottomAnchor().constraintEqualTo(bottomAnchor(), -offset));
        },
        [this, group, thumbnail, offset](QVConstraintMaker& make) {
            make.add(group->centerYAnchor().constraintEqualTo(centerYAnchor()));
            make.add(group->rightAnchor().constraintEqualTo(thumbnail->leftAnchor(), -offset));
        }));
}

void QVCameraToolbarView::fetchSavedPhotosAssetCollection() {
    if (!cameraRollProvider_) return;
    std::weak_ptr<QVCameraToolbarView> weakSelf = std::static_pointer_cast<QVCameraToolbarView>(shared_from_this());
    // A failure is just logged: the toolbar keeps working, with no photo on its button.
    static_cast<void>(cameraRollProvider_->assetCollectionWithSuccess(
        [weakSelf](std::shared_ptr<pf::Object> collection) {
            if (auto self = weakSelf.lock()) self->setCameraRollAssetCollection(collection);
        },
        [](const pf::Error& error) {
            MVLogError("Error fetching saved photos: %s", qv_errorCauseDescription(error).c_str());
        }));
}

void QVCameraToolbarView::setCameraRollAssetCollection(const std::shared_ptr<pf::Object>& collection) {
    // Ends the observation of the previous collection before it is replaced, so its changes no
    // longer reach photosUpdated.
    assetsObservation_.remove();
    cameraRollAssetCollection_ = collection;
    if (!collection) return;
    std::weak_ptr<QVCameraToolbarView> weakSelf = std::static_pointer_cast<QVCameraToolbarView>(shared_from_this());
    // Initial reports the assets that are already there, so the first photo doesn't wait for a
    // change. As that report may come during this call, cameraRollAssetCollection_ is set
    // beforehand.
    assetsObservation_ = collection->observe("assets", pf::ObservingOptions::New | pf::ObservingOptions::Initial,
                                             [weakSelf](const pf::KeyValueChange& change) {
                                                 // A prior notification comes before the change, when
                                                 // the collection still has its old assets.
                                                 if (change.isPrior) return;
                                                 if (auto self = weakSelf.lock()) self->photosUpdated();
                                             });
}

void QVCameraToolbarView::photosUpdated() {
    auto* collection = dynamic_cast<QVAssetCollection*>(cameraRollAssetCollection_.get());
    if (!collection) return;
    const pf::Array assets = collection->assets();
    // The newest photo is taken to be the last of the assets; an empty collection gives null.
    std::shared_ptr<pf::Object> newest = assets.empty() ? nullptr : assets.back().asObject();
    // The collection may hand out a new object for the same photo, so equality counts as well as
    // identity. Changes elsewhere in the camera roll thus don't reload the thumbnail.
    if (newest == displayedAsset_ || (newest && displayedAsset_ && newest->isEqual(*displayedAsset_))) return;
    // Recorded before the picture arrives, since didSelectAsset hands this asset over: a tap opens
    // the newest photo even while its thumbnail is loading or after it failed.
    displayedAsset_ = newest;
    auto* asset = dynamic_cast<QVAsset*>(newest.get());
    if (!asset) return;
    const pf::Screen& screen = *pf::Screen::mainScreen();
    const pf::Size item = qv_photoDrawerItemSize(screen);
    // The request is in pixels, the layout in points: an item 60 points wide on a screen of scale
    // 3 asks for 180.
    const pf::Size pixels{item.width * screen.scale(), item.height * screen.scale()};
    std::weak_ptr<QVCameraToolbarView> weakSelf = std::static_pointer_cast<QVCameraToolbarView>(shared_from_this());
    // Held just for the log message, so a pending request doesn't keep the asset alive.
    std::weak_ptr<pf::Object> requested = newest;
    auto operation = asset->thumbnailImageWithSize(
        pixels,
        [weakSelf](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
            if (auto self = weakSelf.lock()) self->lastPhotoButton_->setImage(std::move(image), pf::ControlStateNormal);
        },
        [requested](const pf::Error& error) {
            // Cancelling is normal here, when a newer photo replaces the request or the toolbar
            // goes away, so it isn't logged.
            if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeCancelled) return;
            auto photo = requested.lock();
            const std::string name = photo ? photo->description() : std::string("(gone)");
            MVLogError("Error fetching asset thumbnail for asset %s: %s", name.c_str(),
                       qv_errorCauseDescription(error).c_str());
        });
    // Counts each request made, including one that returned no operation to start.
    ++thumbnailRequests_;
    if (!operation) return;
    // The older request is cancelled before the new one starts, so its picture should not land
    // over the newer one.
    if (thumbnailOperation_) thumbnailOperation_->cancel();
    thumbnailOperation_ = operation;
    operation->start();
}

void QVCameraToolbarView::hideAllControls() {
    // Hides the two subviews and not the toolbar, whose background stays visible.
    auxiliaryView_->setHidden(true);
    lastPhotoButton_->setHidden(true);
}

void QVCameraToolbarView::showAllControls() {
    auxiliaryView_->setHidden(false);
    lastPhotoButton_->setHidden(false);
}

void QVCameraToolbarView::setCameraControlsEnabled(bool enabled) {
    cameraControlsEnabled_ = enabled;
    auxiliaryView_->setCameraControlsEnabled(enabled);
}

// This and the accessors below read and write the auxiliary view directly, with no copy here that
// could get out of step. They rely on make having created that view.
bool QVCameraToolbarView::cameraFlashModeEnabled() const {
    return auxiliaryView_->cameraFlashModeEnabled();
}
void QVCameraToolbarView::setCameraFlashModeEnabled(bool enabled) {
    auxiliaryView_->setCameraFlashModeEnabled(enabled);
}
bool QVCameraToolbarView::cameraFlipEnabled() const {
    return auxiliaryView_->cameraFlipEnabled();
}
void QVCameraToolbarView::setCameraFlipEnabled(bool enabled) {
    auxiliaryView_->setCameraFlipEnabled(enabled);
}
std::int64_t QVCameraToolbarView::cameraFlashMode() const {
    return auxiliaryView_->cameraFlashMode();
}
void QVCameraToolbarView::setCameraFlashMode(std::int64_t mode) {
    auxiliaryView_->setCameraFlashMode(mode);
}

void QVCameraToolbarView::setIconTransform(const pf::AffineTransform& transform) {
    iconTransform_ = transform;
    // Turns the photo button and the auxiliary icons, while the bar itself and its layout stay as
    // they are.
    lastPhotoButton_->setTransform(transform);
    auxiliaryView_->setIconTransform(transform);
}

void QVCameraToolbarView::cameraAuxiliaryViewFlipPressed(QVCameraAuxiliaryView&) {
    // The delegate gets the toolbar as the sender, so it needn't know about the auxiliary view.
    if (auto delegate = delegate_.lock()) delegate->cameraToolbarViewFlipPressed(*this);
}

void QVCameraToolbarView::cameraAuxiliaryViewFlashPressed(QVCameraAuxiliaryView&) {
    if (auto delegate = delegate_.lock()) delegate->cameraToolbarViewFlashPressed(*this);
}

void QVCameraToolbarView::didSelectAsset() {
    // The asset is null until the first photo is known or when the camera roll is empty, so the
    // delegate has to expect that.
    if (auto delegate = delegate_.lock()) delegate->cameraToolbarViewDidSelectAsset(*this, displayedAsset_);
}
