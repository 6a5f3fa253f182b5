#pragma once

#include <memory>

#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVViewController.h"

class QVCameraViewController;
namespace pf {
class Label;
class Object;
}  // namespace pf

class QVCameraViewControllerDelegate {
public:
    virtual ~QVCameraViewControllerDelegate() = default;
    // The user picked the photo shown on the last-photo button; the asset adopts QVAsset.
    virtual void cameraViewControllerDidSelectAsset(QVCameraViewController& camera,
                                                    const std::shared_ptr<pf::Object>& asset) = 0;
    // The user dismissed an alert after which the camera cannot go on.
    virtual void cameraViewControllerNeedsToClose(QVCameraViewController& camera) = 0;
};

// The in-app camera as the photo drawer hosts it. This build has no capture device behind it:
// the controller exists wherever the camera would, and its view says that no camera is available
// (and it never reports a photo).
class QVCameraViewController : public QVViewController {
public:
    explicit QVCameraViewController(QVCategory category) : category_(category) {}
    static std::shared_ptr<QVCameraViewController> make(QVCategory category);

    QVCategory category() const { return category_; }
    std::shared_ptr<QVCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCameraViewControllerDelegate>& delegate) { delegate_ = delegate; }

    static bool isCameraAvailable() { return false; }
    // Null before the view loads.
    const std::shared_ptr<pf::Label>& unavailableLabel() const { return unavailableLabel_; }

    // Only when both size classes are regular.
    bool shouldAutorotate() const;
    void viewDidLoad() override;

private:
    QVCategory category_;
    std::weak_ptr<QVCameraViewControllerDelegate> delegate_;
    std::shared_ptr<pf::Label> unavailableLabel_;
};
