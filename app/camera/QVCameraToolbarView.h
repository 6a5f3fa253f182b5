#pragma once

#include <cstdint>
#include <memory>

#include "app/camera/QVCameraAuxiliaryView.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVView.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/runtime/Observation.h"

namespace pf {
class Button;
class Object;
}  // namespace pf
class QVCameraToolbarView;
class QVImageRequestOperation;
class QVPhotosAssetCollectionProvider;

class QVCameraToolbarViewDelegate {
public:
    virtual ~QVCameraToolbarViewDelegate() = default;
    virtual void cameraToolbarViewFlipPressed(QVCameraToolbarView& toolbar) = 0;
    virtual void cameraToolbarViewFlashPressed(QVCameraToolbarView& toolbar) = 0;
    // The photo of the thumbnail (an object adopting QVAsset), or none when none was shown yet.
    virtual void cameraToolbarViewDidSelectAsset(QVCameraToolbarView& toolbar,
                                                 const std::shared_ptr<pf::Object>& asset) = 0;
};

// The camera's bar: the thumbnail of the camera roll's newest photo, which hands that photo on
// when tapped, and the flash and flip controls. It fetches the camera roll once, when made, and
// follows its photos from then on; the thumbnail keeps its last image when the roll empties or a
// thumbnail fails. Flash and flip state are the auxiliary view's (the bar keeps no copy). Main
// thread only.
class QVCameraToolbarView : public QVView, public QVCameraAuxiliaryViewDelegate {
public:
    QVCameraToolbarView(const pf::Rect& frame, QVCategory category) : QVView(frame), category_(category) {}
    ~QVCameraToolbarView() override;
    // The camera-roll provider comes from the default injector's photo library unless given.
    static std::shared_ptr<QVCameraToolbarView> make(
        const pf::Rect& frame, QVCategory category,
        std::shared_ptr<QVPhotosAssetCollectionProvider> cameraRollProvider = nullptr);

    std::shared_ptr<QVCameraToolbarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCameraToolbarViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<QVCameraAuxiliaryView>& auxiliaryView() const { return auxiliaryView_; }
    const std::shared_ptr<pf::Button>& lastPhotoButton() const { return lastPhotoButton_; }
    const std::shared_ptr<QVPhotosAssetCollectionProvider>& cameraRollProvider() const { return cameraRollProvider_; }
    const std::shared_ptr<pf::Object>& cameraRollAssetCollection() const { return cameraRollAssetCollection_; }
    const std::shared_ptr<pf::Object>& displayedAsset() const { return displayedAsset_; }
    // Thumbnails asked for so far (each a new displayed photo).
    std::uint64_t thumbnailRequestCount() const { return thumbnailRequests_; }

    void hideAllControls();
    void showAllControls();

    bool cameraControlsEnabled() const { return cameraControlsEnabled_; }
    void setCameraControlsEnabled(bool enabled);
    bool cameraFlashModeEnabled() const;
    void setCameraFlashModeEnabled(bool enabled);
    bool cameraFlipEnabled() const;
    void setCameraFlipEnabled(bool enabled);
    std::int64_t cameraFlashMode() const;
    void setCameraFlashMode(std::int64_t mode);
    const pf::AffineTransform& iconTransform() const { return iconTransform_; }
    void setIconTransform(const pf::AffineTransform& transform);

    void cameraAuxiliaryViewFlipPressed(QVCameraAuxiliaryView& view) override;
    void cameraAuxiliaryViewFlashPressed(QVCameraAuxiliaryView& view) override;
    void didSelectAsset();

    // Takes the collection (an object adopting QVAssetCollection) and follows its photos.
    void setCameraRollAssetCollection(const std::shared_ptr<pf::Object>& collection);
    void photosUpdated();

private:
    void createLastPhotoButton();
    void createCameraAuxiliaryView();
    void fetchSavedPhotosAssetCollection();

    QVCategory category_;
    std::weak_ptr<QVCameraToolbarViewDelegate> delegate_;
    std::shared_ptr<QVCameraAuxiliaryView> auxiliaryView_;
    std::shared_ptr<pf::Button> lastPhotoButton_;
    std::shared_ptr<QVPhotosAssetCollectionProvider> cameraRollProvider_;
    std::shared_ptr<pf::Object> cameraRollAssetCollection_;
    std::shared_ptr<pf::Object> displayedAsset_;
    std::shared_ptr<QVImageRequestOperation> thumbnailOperation_;
    pf::Observation assetsObservation_;
    bool cameraControlsEnabled_ = false;
    pf::AffineTransform iconTransform_ = pf::AffineTransform::identity();
    std::uint64_t thumbnailRequests_ = 0;
};
