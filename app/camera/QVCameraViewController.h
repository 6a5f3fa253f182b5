#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/camera/QVCameraPermissions.h"
#include "app/camera/QVCameraPreviewViewController.h"
#include "app/camera/QVCameraToolbarView.h"
#include "app/camera/QVCameraView.h"
#include "app/camera/QVOrientationBehavior.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/views/QVViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Point.h"
#include "platform/media/CaptureDevice.h"
#include "platform/runtime/Observation.h"

class QVCameraShootButton;
class QVCameraSettings;
class QVCameraViewController;
class QVLocationBehavior;
class QVPhotosFetchingAdapter;
namespace pf {
class CaptureDevice;
class CaptureDeviceInput;
class CaptureSession;
class CaptureStillImageOutput;
class DispatchQueue;
class Object;
class View;
}  // namespace pf

class QVCameraViewControllerDelegate {
public:
    virtual ~QVCameraViewControllerDelegate() = default;
    // The user picked the photo shown on the last-photo button; the asset adopts QVAsset.
    virtual void cameraViewControllerDidSelectAsset(QVCameraViewController& camera,
                                                    const std::shared_ptr<pf::Object>& asset) = 0;
    // The user dismissed an alert after which the camera cannot go on.
    virtual void cameraViewControllerNeedsToClose(QVCameraViewController& camera) = 0;
    // A photo was saved to the camera roll under that identifier of the photo library.
    virtual void cameraViewControllerSavedPhotoToURL(QVCameraViewController&, const std::string&) {}
};

// The in-app camera as the photo drawer hosts it: the live picture of the back or front camera,
// focus by a tap, zoom by a pinch or the slider, the flash modes and the lens switch.
//
// Every session and device operation runs on the screen's serial session queue, so the first
// configuration precedes the first start and a change queued before a lens switch applies to the
// old device; view changes go to the main queue. A block on the session queue holds the screen
// only while it runs, and hands its last reference back to the main queue, so the screen is never
// released on the session queue. The observations a start registers are removed by the stop, so
// showing the screen again never doubles them. Everything else is main thread only.
class QVCameraViewController : public QVViewController,
                               public QVCameraPreviewViewControllerDelegate,
                               public QVCameraToolbarViewDelegate,
                               public QVCameraViewDelegate,
                               public QVOrientationBehaviorDelegate {
public:
    // The bundle identifier's queue label.
    static constexpr const char* SessionQueueLabel = "com.quarvel.Quarvel.Camera";
    static constexpr double MaxZoomLimit = 4.0;
    // The "Software" of the photos the camera takes: the application's display name.
    static constexpr const char* SoftwareName = "Quarvel";

    explicit QVCameraViewController(QVCategory category);
    ~QVCameraViewController() override;
    static std::shared_ptr<QVCameraViewController> make(QVCategory category);

    QVCategory category() const { return category_; }
    std::shared_ptr<QVCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCameraViewControllerDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<QVCameraSettings>& settings() const { return settings_; }
    const std::shared_ptr<QVPhotosFetchingAdapter>& photosFetchingAdapter() const { return photosFetchingAdapter_; }

    // Null before the view loads.
    const std::shared_ptr<pf::CaptureSession>& session() const { return session_; }
    const std::shared_ptr<pf::DispatchQueue>& sessionQueue() const { return sessionQueue_; }
    const std::shared_ptr<QVCameraPreviewViewController>& previewViewController() const { return previewViewController_; }
    const std::shared_ptr<QVCameraView>& cameraView() const { return cameraView_; }
    const std::shared_ptr<QVCameraToolbarView>& cameraToolbarView() const { return cameraToolbarView_; }
    const std::shared_ptr<QVCameraShootButton>& shootButton() const { return shootButton_; }
    const std::shared_ptr<pf::View>& separatorView() const { return separatorView_; }
    const std::shared_ptr<QVLocationBehavior>& locationBehavior() const { return locationBehavior_; }
    const std::shared_ptr<QVOrientationBehavior>& orientationBehavior() const { return orientationBehavior_; }
    // Any thread.
    std::shared_ptr<pf::CaptureDeviceInput> videoDeviceInput() const;
    std::shared_ptr<pf::CaptureStillImageOutput> stillImageOutput() const;
    std::shared_ptr<pf::CaptureDevice> activeDevice() const;

    QVDeviceOrientation gravityOrientation() const { return gravityOrientation_; }
    // A desktop window does not turn: the interface stays in portrait.
    static QVDeviceOrientation statusBarOrientation() { return 1; }
    double currentZoom() const { return currentZoom_; }
    bool isCameraAuthorized() const { return isCameraAuthorized_; }
    bool isSessionRunning() const;
    bool sessionRunningAndCameraAuthorized() const { return isSessionRunning() && isCameraAuthorized_; }
    // The active device's maximal zoom, never above 4 (1 without a device).
    double maxZoom() const;
    bool hasZoom() const { return maxZoom() > 1.1; }
    // The alerts shown so far, in order (their keys); the alert presented last.
    const std::vector<std::string>& shownAlertKeys() const { return shownAlertKeys_; }
    // Device observations and start observations currently registered (for the life-cycle checks).
    std::size_t deviceObservationCount() const;
    std::size_t sessionObservationCount() const { return sessionObservations_.size() + (runtimeErrorToken_.isActive() ? 1 : 0); }

    // Only when both size classes are regular.
    bool shouldAutorotate() const;
    static double shootButtonGraphicSize();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Operations of the screen.
    void setCurrentZoom(double zoom);
    void setFlashMode(std::int64_t mode);
    void setFocusMode(pf::CaptureFocusMode focusMode, pf::CaptureExposureMode exposureMode, pf::Point devicePoint,
                      bool monitorSubjectAreaChange);
    // Runs the block on the session queue with the active device locked for configuration.
    void performWhileDeviceIsLockedForConfiguration(std::function<void(pf::CaptureDevice&)> block);
    void updateCameraControls(bool enabled);
    void startSession();
    void stopSession();
    void subjectAreaDidChange();
    void orientationChanged();
    void updateIconTransform();
    // 1 → 0, 2 → π, 3 → π/2, 4 → 3π/2, anything else 0.
    static double angleFromOrientation(QVDeviceOrientation orientation);
    // The flash mode a press asks for after the given one: off → auto → on → off.
    static std::int64_t nextFlashMode(std::int64_t mode);

    // Taking a photo (the shoot button's action): the controls are disabled until the capture
    // completes; the capture holds the screen until it has been handed on to be saved.
    void didShoot();
    // Writes the JPEG to the camera roll with the metadata of generateImageMetadata merged in.
    // Main thread (the location behaviour lives there).
    void saveImageToCameraRoll(std::vector<std::uint8_t> jpeg);
    // Times, make, model, software, and the location and heading when known; none when the
    // settings do not ask to save the camera's metadata.
    std::optional<pf::Value> generateImageMetadata() const;
    void reportSaveToDelegateWithAssetURL(const std::string& url);

    // Alerts: each hides the controls and, once answered, asks the delegate to close the camera.
    void showAlert(QVCameraAlert alert, const std::optional<std::string>& description = std::nullopt);
    void showNoCameraError() { showAlert(QVCameraAlert::CameraRestricted); }
    void handleError(const std::optional<pf::Error>& error);
    void hideControlsBeforeError();

    // Served delegate methods.
    void cameraPreviewViewControllerDidSelectPOI(QVCameraPreviewViewController& controller, pf::Point point) override;
    void cameraPreviewViewControllerDidChangeZoomBy(QVCameraPreviewViewController& controller, double scale) override;
    void cameraViewDidChangeZoomTo(QVCameraView& view, double value) override;
    void cameraToolbarViewFlipPressed(QVCameraToolbarView& toolbar) override;
    void cameraToolbarViewFlashPressed(QVCameraToolbarView& toolbar) override;
    void cameraToolbarViewDidSelectAsset(QVCameraToolbarView& toolbar, const std::shared_ptr<pf::Object>& asset) override;
    void didChangeOrientationTo(QVDeviceOrientation orientation) override;

private:
    std::shared_ptr<QVCameraViewController> self();
    // Runs the block on the session queue while the screen lives.
    void onSessionQueue(std::function<void(QVCameraViewController&)> block);
    // Runs the block on the main queue while the screen lives.
    void onMainQueue(std::function<void(QVCameraViewController&)> block);
    void setCameraAuthorized(bool authorized);

    void createCaptureSession();
    void createToolbarView();
    void createCameraView();
    void createPreviewController();
    void createShootButton();
    void checkCameraAuthorization();
    void createSessionQueue();
    void updateFlipAvailability();
    void layoutCameraViews();

    // Session queue.
    void attachInputToSessionWithPreferredPosition(pf::CaptureDevicePosition position);
    void setVideoDeviceInput(std::shared_ptr<pf::CaptureDeviceInput> input);
    void attachStillOutputToSession();
    void attachControlsToInputDevice();
    void hideFocusIconIfNeeded();
    void listenToFocusNotifications();
    void stopListeningToFocusNotifications();

    QVCategory category_;
    std::weak_ptr<QVCameraViewControllerDelegate> delegate_;
    std::shared_ptr<QVCameraSettings> settings_;
    std::shared_ptr<QVPhotosFetchingAdapter> photosFetchingAdapter_;
    std::shared_ptr<QVLocationBehavior> locationBehavior_;
    std::shared_ptr<QVOrientationBehavior> orientationBehavior_;

    std::shared_ptr<pf::CaptureSession> session_;
    std::shared_ptr<pf::DispatchQueue> sessionQueue_;
    std::shared_ptr<QVCameraPreviewViewController> previewViewController_;
    std::shared_ptr<QVCameraView> cameraView_;
    std::shared_ptr<QVCameraToolbarView> cameraToolbarView_;
    std::shared_ptr<pf::View> separatorView_;
    std::shared_ptr<QVCameraShootButton> shootButton_;

    // Written on the session queue, read anywhere.
    mutable std::mutex captureMutex_;
    std::shared_ptr<pf::CaptureDeviceInput> videoDeviceInput_;
    std::shared_ptr<pf::CaptureStillImageOutput> stillImageOutput_;
    // Session queue only.
    std::vector<pf::Observation> deviceObservations_;
    pf::NotificationToken subjectAreaToken_;
    // Main thread only: registered by a start, removed by the stop.
    std::vector<pf::Observation> sessionObservations_;
    pf::NotificationToken runtimeErrorToken_;

    QVDeviceOrientation gravityOrientation_ = 1;
    double currentZoom_ = 1;
    bool isCameraAuthorized_ = false;
    std::vector<std::string> shownAlertKeys_;
};
