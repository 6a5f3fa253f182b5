/*
 * Runs the camera screen: it builds the capture session, preview, toolbar, zoom overlay and shoot
 * button, then takes photos and saves them to the photo library. While the screen is up, session
 * and device work goes through one serial queue, and results hop back to the main queue, where the
 * views are touched. The video input and still output are read from both sides, so captureMutex_
 * guards them. Appearing starts the session and its observations, and disappearing ends them.
 * Errors from any thread end in an alert whose buttons ask the delegate to close the screen.
 */
#include "app/camera/QVCameraViewController.h"

#include <cmath>
#include <numbers>

#include "MVEngine/storage/MVImageProperties.h"
#include "MVKit/MVLogger.h"
#include "app/camera/QVCameraMake.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/camera/QVCaptureDevices.h"
#include "app/camera/QVLocationBehavior.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVImageMetadata.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/settings/QVCameraSettings.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Screen.h"
#include "platform/media/CaptureSession.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/ui/widgets/Control.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/TraitCollection.h"

namespace {

std::shared_ptr<pf::Screen> cameraScreen() { return pf::Screen::mainScreen(); }

}  // namespace

QVCameraViewController::QVCameraViewController(QVCategory category) : category_(category) {
    auto injector = pf::Injector::defaultInjector();
    if (injector) {
        settings_ = injector->get<QVCameraSettings>();
        photosFetchingAdapter_ = injector->get<QVPhotosFetchingAdapter>();
    }
    // The settings are read later without a null check, so there must be an object even when no
    // injector supplies one. The photos adapter has no such stand-by and may stay null.
    if (!settings_) settings_ = std::make_shared<QVCameraSettings>();
    locationBehavior_ = QVLocationBehavior::make();
    // Starting from the status bar's orientation makes the icon correction zero until the device
    // reports a different one.
    gravityOrientation_ = statusBarOrientation();
    orientationBehavior_ = QVOrientationBehavior::make();
    orientationBehavior_->setRefreshInterval(1.0);
}

QVCameraViewController::~QVCameraViewController() {
    // Blocks on the session queue hold the screen while they run, so none runs now; the ones still
    // waiting find the screen gone. A session left running stops here.
    sessionObservations_.clear();
    runtimeErrorToken_.reset();
    subjectAreaToken_.reset();
    deviceObservations_.clear();
    // The stop queued by stopSession() does nothing if the screen is gone before it runs, which is
    // why a running session is stopped here as well. The session is null when the view was never
    // loaded.
    if (session_ && session_->running()) session_->stopRunning();
}

std::shared_ptr<QVCameraViewController> QVCameraViewController::make(QVCategory category) {
    auto controller = std::make_shared<QVCameraViewController>(category);
    // The delegate is set here and not in the constructor, because it takes a shared_ptr to the
    // controller, which exists only after construction.
    controller->orientationBehavior_->setDelegate(controller);
    return controller;
}

std::shared_ptr<QVCameraViewController> QVCameraViewController::self() {
    return std::static_pointer_cast<QVCameraViewController>(shared_from_this());
}

void QVCameraViewController::onSessionQueue(std::function<void(QVCameraViewController&)> block) {
    // Work asked for before viewDidLoad has made the queue is dropped without notice. Afterwards
    // blocks run one at a time in the order they were queued, and the other methods rely on that
    // order.
    if (!sessionQueue_) return;
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    sessionQueue_->async([weakSelf, block = std::move(block)] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        // A throw ends this block at the throwing call, so its later steps are skipped, but the
        // queue goes on with the next block.
        try {
            block(*strong);
        } catch (const std::exception& e) {  // the session's work runs in a queued block: nothing thrown may escape it
            MVLogError("Camera error: %s", e.what());
        }
        // The last reference is dropped on the main queue, never here.
        pf::DispatchQueue::main()->async([keep = std::move(strong)] {});
    });
}

void QVCameraViewController::onMainQueue(std::function<void(QVCameraViewController&)> block) {
    // The block is queued even when the caller is already on the main queue, so it runs after the
    // current call has returned. It is dropped if the screen has gone by then.
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    pf::DispatchQueue::main()->async([weakSelf, block = std::move(block)] {
        if (auto strong = weakSelf.lock()) block(*strong);
    });
}

std::shared_ptr<pf::CaptureDeviceInput> QVCameraViewController::videoDeviceInput() const {
    // The pointer is copied under the lock, so the caller keeps a valid input even if the session
    // queue swaps the camera right after.
    std::lock_guard lock(captureMutex_);
    return videoDeviceInput_;
}

std::shared_ptr<pf::CaptureStillImageOutput> QVCameraViewController::stillImageOutput() const {
    std::lock_guard lock(captureMutex_);
    return stillImageOutput_;
}

std::shared_ptr<pf::CaptureDevice> QVCameraViewController::activeDevice() const {
    auto input = videoDeviceInput();
    return input ? input->device() : nullptr;
}

bool QVCameraViewController::isSessionRunning() const { return session_ && session_->running(); }

double QVCameraViewController::maxZoom() const {
    auto device = activeDevice();
    // Without a camera the limit is 1, meaning no magnification, which keeps the clamp in
    // setCurrentZoom() and the power in cameraViewDidChangeZoomTo() well defined.
    if (!device) return 1;
    return std::min(device->videoMaxZoomFactor(), MaxZoomLimit);
}

std::size_t QVCameraViewController::deviceObservationCount() const {
    std::size_t count = 0;
    // The observations are changed on the session queue, so they are counted there. The call waits
    // for the blocks queued before it; it needs the queue to exist and must not be made from that
    // queue, which would then wait for itself.
    sessionQueue_->sync([&] { count = deviceObservations_.size() + (subjectAreaToken_.isActive() ? 1 : 0); });
    return count;
}

bool QVCameraViewController::shouldAutorotate() const {
    const pf::TraitCollection traits = traitCollection();
    // The interface rotates only when both size classes are regular. Elsewhere it stays put and
    // updateIconTransform() turns the icons instead.
    return traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
           traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular;
}

double QVCameraViewController::shootButtonGraphicSize() {
    return qv_floatForHeight(*cameraScreen(), qv_heightTable({{480, pf::Value(52.0)},
                                                              {568, pf::Value(52.0)},
                                                              {667, pf::Value(58.0)},
                                                              {736, pf::Value(62.0)}}));
}

// MARK: - Loading

void QVCameraViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(qv_mvViewBackgroundColor());
    root->setOpaque(true);
    // The order matters. The preview needs the session and is inserted relative to the toolbar,
    // layoutCameraViews() uses the shoot button, and the session queue comes after the views
    // because its first block hops back to the preview. updateFlipAvailability() needs the queue,
    // since onSessionQueue() would otherwise drop its block.
    createCaptureSession();
    createToolbarView();
    createCameraView();
    createPreviewController();
    createShootButton();
    createSessionQueue();
    checkCameraAuthorization();
    updateFlipAvailability();
    layoutCameraViews();
}

void QVCameraViewController::createCaptureSession() {
    session_ = std::make_shared<pf::CaptureSession>();
    session_->setSessionPreset(pf::CaptureSession::PresetPhoto);
}

void QVCameraViewController::createToolbarView() {
    cameraToolbarView_ = QVCameraToolbarView::make(pf::Rect::zero(), category_);
    cameraToolbarView_->setDelegate(std::static_pointer_cast<QVCameraToolbarViewDelegate>(self()));
    view()->addSubview(cameraToolbarView_);
    separatorView_ = pf::View::make();
    if (auto colour = qv_colorForCategory(category_)) separatorView_->setBackgroundColor(*colour);
    view()->addSubview(separatorView_);
}

void QVCameraViewController::createCameraView() {
    cameraView_ = QVCameraView::make();
    cameraView_->setDelegate(std::static_pointer_cast<QVCameraViewDelegate>(self()));
    view()->addSubview(cameraView_);
}

void QVCameraViewController::createPreviewController() {
    previewViewController_ = QVCameraPreviewViewController::make();
    previewViewController_->setDelegate(std::static_pointer_cast<QVCameraPreviewViewControllerDelegate>(self()));
    previewViewController_->setSession(session_);
    previewViewController_->setCategory(category_);
    // The toolbar was the first of these views to be added, so going below it puts the preview
    // under the separator and the zoom overlay too, and leaves the overlay able to receive
    // touches.
    qv_insertChildViewControllerBelow(*this, previewViewController_, *view(), *cameraToolbarView_);
    updateCameraControls(false);
}

void QVCameraViewController::createShootButton() {
    // The three sizes nest around the graphic size: a side of 52 gives a 62-point button, a
    // 52-point ring and a 42-point oval, so the touch area reaches 5 points past the ring on each
    // side.
    const double side = shootButtonGraphicSize();
    shootButton_ = QVCameraShootButton::make(pf::Rect::make(0, 0, side + 10, side + 10));
    shootButton_->setRingSize({side, side});
    shootButton_->setRingWidth(3);
    shootButton_->setOvalSize({side - 10, side - 10});
    shootButton_->setColor(qv_activeColor());
    shootButton_->setHighlightColor(qv_inactiveDarkColor());
    shootButton_->setEnabled(false);
    // The button is owned by the screen and owns this action, so a strong capture would form a
    // cycle.
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    shootButton_->addAction(
        [weakSelf](pf::Control&, pf::Event*) {
            if (auto strong = weakSelf.lock()) strong->didShoot();
        },
        pf::ControlEventTouchUpInside);
    view()->addSubview(shootButton_);
}

void QVCameraViewController::checkCameraAuthorization() {
    // The answers may come after the screen has gone, so the callbacks hold it weakly. The photos
    // adapter is captured by itself, which lets the check go on without the screen.
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    auto photos = photosFetchingAdapter_;
    pf::CaptureDevice::requestAccess([weakSelf, photos](bool) {
        // The granted flag is ignored: the state is read afresh.
        const auto camera = QVPermissionState(pf::CaptureDevice::authorizationStatus());
        qv_verifyCameraAuthorization(camera, photos, [weakSelf](bool authorized, std::optional<QVCameraAlert> alert) {
            pf::DispatchQueue::main()->async([weakSelf, authorized, alert] {
                auto strong = weakSelf.lock();
                if (!strong) return;
                strong->setCameraAuthorized(authorized);
                if (alert) strong->showAlert(*alert);
            });
        });
    });
}

void QVCameraViewController::setCameraAuthorized(bool authorized) {
    isCameraAuthorized_ = authorized;
    // An empty observation list means the session is not started. The flag is then just stored and
    // the controls stay disabled; the running observation enables them later.
    if (!sessionObservations_.empty()) updateCameraControls(sessionRunningAndCameraAuthorized());
}

void QVCameraViewController::createSessionQueue() {
    sessionQueue_ = pf::DispatchQueue::makeSerial(SessionQueueLabel);
    // This is the first block on the queue, so any later one, such as the start from
    // viewWillAppear(), finds the session configured. The controls come after the input because
    // they observe the device that the input brought.
    onSessionQueue([](QVCameraViewController& camera) {
        camera.attachInputToSessionWithPreferredPosition(pf::CaptureDevicePosition::Back);
        camera.attachStillOutputToSession();
        camera.attachControlsToInputDevice();
        camera.onMainQueue([](QVCameraViewController& c) {
            c.previewViewController_->setVideoOrientation(statusBarOrientation());
            c.previewViewController_->showIndefiniteFocusIconAt({0.5, 0.5});
        });
    });
}

void QVCameraViewController::updateFlipAvailability() {
    onSessionQueue([](QVCameraViewController& camera) {
        // The devices are looked up on the session queue, and just the resulting flag travels to
        // the main queue, where the toolbar may be changed.
        const bool multiple = qv_hasMultipleDevicePositions();
        camera.onMainQueue([multiple](QVCameraViewController& c) { c.cameraToolbarView_->setCameraFlipEnabled(multiple); });
    });
}

// MARK: - Layout

void QVCameraViewController::viewDidLayoutSubviews() {
    QVViewController::viewDidLayoutSubviews();
    layoutCameraViews();
}

void QVCameraViewController::layoutCameraViews() {
    // A layout pass can come before viewDidLoad() has built the views; the toolbar is made first
    // and so stands for them.
    if (!cameraToolbarView_) return;
    const auto& screen = *cameraScreen();
    const pf::Rect bounds = view()->bounds();
    const double toolbar = qv_toolbarHeight(screen);
    const double handle = qv_drawerHandleHeight(screen);
    const bool translucent = qv_cameraTranslucentToolbar(screen);
    // The gap lifts the toolbar off the screen edge. The table gives the category bar's height at
    // screen height 480 and nothing at 568.
    const double gap =
        qv_floatForHeight(screen, qv_heightTable({{480, pf::Value(qv_categoryBarHeight(screen))}, {568, pf::Value(0.0)}}));
    const pf::TraitCollection traits = traitCollection();
    const bool compact = traits.verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
    const double w = bounds.size.width, h = bounds.size.height;

    pf::Rect toolbarFrame, separatorFrame, cameraFrame, widgetFrame;
    // With a compact height the toolbar is a column at the right, otherwise a row at the bottom.
    // For bounds of 320 by 568, a toolbar of 100 and no gap, the row starts at y 468, the
    // separator at 467, and the camera area is 468 high, or the full 568 under a translucent
    // toolbar.
    if (compact) {
        toolbarFrame = pf::Rect::make(w - gap - toolbar, 0, toolbar, h);
        separatorFrame = pf::Rect::make(toolbarFrame.origin.x - 1, 0, 1, h);
        cameraFrame = pf::Rect::make(0, 0, translucent ? w : toolbarFrame.origin.x, h);
        widgetFrame = pf::Rect::make(handle, 0, std::max(0.0, toolbarFrame.origin.x - handle), h);
    } else {
        toolbarFrame = pf::Rect::make(0, h - gap - toolbar, w, toolbar);
        separatorFrame = pf::Rect::make(0, toolbarFrame.origin.y - 1, w, 1);
        cameraFrame = pf::Rect::make(0, 0, w, translucent ? h : toolbarFrame.origin.y);
        // The widget area ends at the toolbar even when the preview runs on beneath it, so the
        // zoom slider is not covered. The floor of 0 avoids a negative height while the bounds are
        // still smaller than the bars.
        widgetFrame = pf::Rect::make(0, handle, w, std::max(0.0, toolbarFrame.origin.y - handle));
    }
    cameraToolbarView_->setFrame(toolbarFrame);
    separatorView_->setFrame(separatorFrame);
    cameraView_->setFrame(cameraFrame);
    if (cameraView_->widgetView()) cameraView_->widgetView()->setFrame(widgetFrame);
    if (previewViewController_->isViewLoaded()) previewViewController_->view()->setFrame(cameraFrame);

    const pf::Size button = shootButton_->frame().size;
    pf::Point centre{toolbarFrame.midX(), toolbarFrame.midY()};
    if (traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Regular &&
        traits.verticalSizeClass == pf::UserInterfaceSizeClass::Regular) {
        // With both size classes regular the button leaves the toolbar for the right side of the
        // camera area. A camera area 1024 wide and a 72-point button give a centre at x 969, which
        // leaves a 19-point margin, and the button sits half a top bar above the middle.
        centre = {cameraFrame.maxX() - 19 - button.width / 2, cameraFrame.midY() - qv_topBarHeight(screen) / 2};
    }
    shootButton_->setFrame(pf::Rect::make(centre.x - button.width / 2, centre.y - button.height / 2, button.width,
                                          button.height));
}

// MARK: - Session queue

void QVCameraViewController::attachInputToSessionWithPreferredPosition(pf::CaptureDevicePosition position) {
    // Runs on the session queue. The new device and its input are obtained before the session is
    // touched, so a failure in either leaves the present camera attached.
    auto device = qv_devicePreferringPosition(position);
    if (!device) {
        showNoCameraError();
        return;
    }
    auto input = pf::CaptureDeviceInput::make(device);
    if (!input.ok()) {
        // Not authorized: the permission check tells the user.
        if (input.error().code() != pf::CaptureErrorApplicationIsNotAuthorizedToUseDevice) handleError(input.error());
        return;
    }
    // The old input is taken off before the session is asked about the new one. If the new one is
    // refused, the old one goes back, and videoDeviceInput_ was never changed, so field and
    // session still agree.
    auto previous = videoDeviceInput();
    if (previous) session_->removeInput(previous);
    session_->beginConfiguration();
    if (session_->canAddInput(*input)) {
        session_->addInput(*input);
        setVideoDeviceInput(*input);
    } else {
        MVLogError("Cannot add input to session");
        handleError(std::nullopt);
        if (previous) session_->addInput(previous);
    }
    session_->commitConfiguration();
}

void QVCameraViewController::setVideoDeviceInput(std::shared_ptr<pf::CaptureDeviceInput> input) {
    // The old camera's notices are dropped before the swap. The lock below is confined to the
    // assignment, because listenToFocusNotifications() takes the same mutex again through
    // activeDevice().
    stopListeningToFocusNotifications();
    {
        std::lock_guard lock(captureMutex_);
        videoDeviceInput_ = std::move(input);
    }
    listenToFocusNotifications();
}

void QVCameraViewController::listenToFocusNotifications() {
    auto device = activeDevice();
    if (!device) return;
    // The notification centre outlives the screen, so the observer holds it weakly. Passing the
    // device limits the notices to the camera in use.
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    subjectAreaToken_ = pf::NotificationCenter::defaultCenter()->addObserver(
        pf::CaptureDevice::SubjectAreaDidChangeNotification, device, [weakSelf](const pf::Notification&) {
            if (auto strong = weakSelf.lock()) strong->subjectAreaDidChange();
        });
}

void QVCameraViewController::stopListeningToFocusNotifications() { subjectAreaToken_.reset(); }

void QVCameraViewController::attachStillOutputToSession() {
    // With an injector present its output is used, and a missing one counts as a failure below; a
    // plain output is made only when there is no injector at all.
    auto output = pf::Injector::defaultInjector() ? pf::Injector::defaultInjector()->get<pf::CaptureStillImageOutput>()
                                                  : std::make_shared<pf::CaptureStillImageOutput>();
    if (output && session_->canAddOutput(output)) {
        session_->addOutput(output);
        // The field is set after the session has accepted the output, so a non-null
        // stillImageOutput() means an attached one. didShoot() relies on this.
        std::lock_guard lock(captureMutex_);
        stillImageOutput_ = output;
    } else {
        MVLogError("Cannot add still output to session");
        handleError(std::nullopt);
    }
}

void QVCameraViewController::attachControlsToInputDevice() {
    // Observations of the previous camera go first, and they go even when no new device is found,
    // so an old camera can no longer change the controls.
    deviceObservations_.clear();
    auto device = activeDevice();
    if (!device) return;
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    // The device is held weakly so that its own observers do not keep it alive after a flip.
    std::weak_ptr<pf::CaptureDevice> weakDevice = device;
    // The initial option makes each observer fire on registration, which brings the toolbar, the
    // slider and the focus icon in line with a new camera without waiting for a change.
    const auto options = pf::ObservingOptions::New | pf::ObservingOptions::Initial;
    deviceObservations_.push_back(device->observe("hasFlash", options, [weakSelf, weakDevice](const pf::KeyValueChange&) {
        auto strong = weakSelf.lock();
        auto d = weakDevice.lock();
        if (!strong || !d) return;
        // The value is read here and sent on as a plain copy, so the main-queue block needs no
        // access to the device.
        const bool hasFlash = d->hasFlash();
        strong->onMainQueue([hasFlash](QVCameraViewController& c) { c.cameraToolbarView_->setCameraFlashModeEnabled(hasFlash); });
    }));
    deviceObservations_.push_back(device->observe("flashMode", options, [weakSelf, weakDevice](const pf::KeyValueChange&) {
        auto strong = weakSelf.lock();
        auto d = weakDevice.lock();
        if (!strong || !d) return;
        const std::int64_t mode = d->flashMode();
        strong->onMainQueue([mode](QVCameraViewController& c) { c.cameraToolbarView_->setCameraFlashMode(mode); });
    }));
    for (const char* key : {"adjustingFocus", "adjustingExposure"}) {
        deviceObservations_.push_back(device->observe(key, options, [weakSelf](const pf::KeyValueChange&) {
            if (auto strong = weakSelf.lock()) strong->hideFocusIconIfNeeded();
        }));
    }
    deviceObservations_.push_back(
        device->observe("videoMaxZoomFactor", options, [weakSelf](const pf::KeyValueChange&) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // A new maximum, as after a flip, decides afresh whether zooming is offered and puts
            // the zoom back to 1, since a factor chosen for one camera may not fit another.
            strong->onMainQueue([](QVCameraViewController& c) {
                const bool zoom = c.hasZoom();
                c.cameraView_->setZoomEnabled(zoom);
                c.previewViewController_->setZoomEnabled(zoom);
                c.setCurrentZoom(1.0);
            });
        }));
}

void QVCameraViewController::hideFocusIconIfNeeded() {
    auto device = activeDevice();
    // Both keys lead here and the icon goes when neither is busy. If focus settles first while
    // exposure is still adjusting, this returns, and the exposure's own change hides the icon.
    if (!device || device->adjustingFocus() || device->adjustingExposure()) return;
    onMainQueue([](QVCameraViewController& c) { c.previewViewController_->hideFocusIcon(); });
}

// MARK: - Starting and stopping

void QVCameraViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // Location is measured only when the user's setting asks for it, though viewWillDisappear()
    // stops it in either case, so a setting changed in between leaves nothing running.
    if (settings_->saveLocation()) locationBehavior_->startMeasuringLocation();
    orientationBehavior_->startMeasuringOrientation();
    startSession();
}

void QVCameraViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    stopSession();
    orientationBehavior_->stopMeasuringOrientation();
    locationBehavior_->stopMeasuringLocation();
    // The token is set on the session queue, so it is dropped there too.
    onSessionQueue([](QVCameraViewController& camera) { camera.stopListeningToFocusNotifications(); });
}

void QVCameraViewController::startSession() {
    if (!session_) return;
    // A start replaces what an earlier start registered: a second appearance doubles nothing.
    sessionObservations_.clear();
    runtimeErrorToken_.reset();
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    sessionObservations_.push_back(session_->observe("running", pf::ObservingOptions::New,
                                                     [weakSelf](const pf::KeyValueChange&) {
        if (auto strong = weakSelf.lock())
            strong->onMainQueue([](QVCameraViewController& c) {
                // A running change may already be waiting on the main queue when stopSession()
                // clears the list. The check keeps such a late block from enabling the controls
                // again.
                if (!c.sessionObservations_.empty()) c.updateCameraControls(c.sessionRunningAndCameraAuthorized());
            });
    }));
    runtimeErrorToken_ = pf::NotificationCenter::defaultCenter()->addObserver(
        pf::CaptureSession::RuntimeErrorNotification, session_, [weakSelf](const pf::Notification& notification) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            MVLogError("Error while running session: %s", notification.userInfo().description().c_str());
            strong->handleError(std::nullopt);
            // After an error the session is started again from its own queue, in order with any
            // configuration or stop already waiting there.
            strong->onSessionQueue([](QVCameraViewController& c) { c.session_->startRunning(); });
        });
    onSessionQueue([](QVCameraViewController& camera) {
        // The output exists once the first configuration ran, which always precedes this block.
        if (auto output = camera.stillImageOutput()) {
            // The list of session observations belongs to the main queue, so the observer is added
            // there although the output was read on the session queue.
            camera.onMainQueue([output](QVCameraViewController& c) {
                std::weak_ptr<QVCameraViewController> weak = c.self();
                c.sessionObservations_.push_back(output->observe(
                    "capturingStillImage", pf::ObservingOptions::New, [weak, output](const pf::KeyValueChange&) {
                        // The flag changes at both the start and the end of a capture; the
                        // animation is wanted for the start alone.
                        if (!output->capturingStillImage()) return;
                        if (auto s = weak.lock())
                            s->onMainQueue([](QVCameraViewController& cc) { cc.previewViewController_->animateImageCapture(); });
                    }));
            });
        }
        camera.session_->startRunning();
    });
}

void QVCameraViewController::stopSession() {
    sessionObservations_.clear();
    runtimeErrorToken_.reset();
    // The running state is no longer followed, and the session is about to stop.
    updateCameraControls(false);
    onSessionQueue([](QVCameraViewController& camera) { camera.session_->stopRunning(); });
}

// MARK: - Device changes

void QVCameraViewController::performWhileDeviceIsLockedForConfiguration(std::function<void(pf::CaptureDevice&)> block) {
    // An empty function would throw once called on the session queue, far from the caller, so it
    // is caught here and logged.
    if (!block) {
        MVLogError("Camera: a device change without a block");
        return;
    }
    onSessionQueue([block = std::move(block)](QVCameraViewController& camera) {
        // The device is looked up when the block runs, not when it was queued, so a change asked
        // for after a flip reaches the new camera. If the lock is refused, the change is dropped
        // and an alert is shown.
        auto device = camera.activeDevice();
        if (!device) return;
        if (pf::Status locked = device->lockForConfiguration(); !locked) {
            camera.handleError(locked.error());
            return;
        }
        block(*device);
        device->unlockForConfiguration();
    });
}

void QVCameraViewController::setCurrentZoom(double zoom) {
    const double limit = maxZoom();
    // The upper bound is raised to at least 1 because std::clamp needs its bounds in order. With a
    // limit of 4, a zoom of 9 becomes 4 and 0.5 becomes 1. The field changes at once, so the next
    // pinch step builds on it without waiting for the device.
    currentZoom_ = std::clamp(zoom, 1.0, std::max(1.0, limit));
    if (!hasZoom()) return;
    const double value = currentZoom_;
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    performWhileDeviceIsLockedForConfiguration([weakSelf, value](pf::CaptureDevice& device) {
        (void)device.setVideoZoomFactor(value);
        const double maximum = std::min(device.videoMaxZoomFactor(), MaxZoomLimit);
        // The slider is logarithmic, so equal distances multiply the zoom by equal factors: with a
        // maximum of 4, zoom 2 gives log 2 / log 4 = 0.5. A maximum of 1 divides by zero, and the
        // check below then leaves the slider as it was.
        const double v = std::log(value) / std::log(maximum);
        if (!std::isfinite(v)) return;
        if (auto strong = weakSelf.lock())
            strong->onMainQueue([v](QVCameraViewController& c) { c.cameraView_->setZoomSliderValue(v); });
    });
}

void QVCameraViewController::setFlashMode(std::int64_t mode) {
    performWhileDeviceIsLockedForConfiguration([mode](pf::CaptureDevice& device) {
        // A mode the camera lacks is ignored. The toolbar is not told here; it follows the device
        // through the flashMode observation and so shows what was really set.
        if (device.hasFlash() && device.isFlashModeSupported(mode)) (void)device.changeFlashMode(mode);
    });
}

void QVCameraViewController::setFocusMode(pf::CaptureFocusMode focusMode, pf::CaptureExposureMode exposureMode,
                                          pf::Point devicePoint, bool monitorSubjectAreaChange) {
    performWhileDeviceIsLockedForConfiguration([=](pf::CaptureDevice& device) {
        // Focus and exposure are checked separately, so a camera that supports one of them still
        // gets that one. The point is set before the mode so that the mode takes effect with the
        // new point, and a locked focus leaves the point alone.
        if (device.isFocusPointOfInterestSupported() && device.isFocusModeSupported(focusMode)) {
            if (focusMode != pf::CaptureFocusMode::Locked) (void)device.setFocusPointOfInterest(devicePoint);
            (void)device.setFocusMode(focusMode);
        }
        if (device.isExposurePointOfInterestSupported() && device.isExposureModeSupported(exposureMode)) {
            // Two NaN coordinates mean that no point is given: the exposure mode changes while its
            // point stays.
            if (!(std::isnan(devicePoint.x) && std::isnan(devicePoint.y)))
                (void)device.setExposurePointOfInterest(devicePoint);
            (void)device.setExposureMode(exposureMode);
        }
        (void)device.setSubjectAreaChangeMonitoringEnabled(monitorSubjectAreaChange);
    });
}

void QVCameraViewController::subjectAreaDidChange() {
    const pf::Point centre{0.5, 0.5};
    // This undoes a tap to focus. The tap set a one-time focus with monitoring on; once the scene
    // changes, focus and exposure return to continuous adjustment at the centre.
    onMainQueue([centre](QVCameraViewController& c) {
        c.previewViewController_->showIndefiniteFocusIconAt(centre);
        c.setFocusMode(pf::CaptureFocusMode::ContinuousAutoFocus, pf::CaptureExposureMode::ContinuousAutoExposure,
                       centre, true);
    });
}

void QVCameraViewController::updateCameraControls(bool enabled) {
    // createPreviewController() calls this before the shoot button exists, so both controls are
    // checked for null.
    if (cameraToolbarView_) cameraToolbarView_->setCameraControlsEnabled(enabled);
    if (shootButton_) shootButton_->setEnabled(enabled);
}

std::int64_t QVCameraViewController::nextFlashMode(std::int64_t mode) {
    // Repeated presses go round 0, 2, 1 and back to 0. A value outside these three restarts at 0.
    switch (mode) {
        case 0: return 2;
        case 1: return 0;
        case 2: return 1;
        default: return 0;
    }
}

// MARK: - Served delegates

void QVCameraViewController::cameraPreviewViewControllerDidSelectPOI(QVCameraPreviewViewController&, pf::Point point) {
    // The icon appears at once, while the device change still has to wait its turn on the session
    // queue.
    previewViewController_->showFocusIconAt(point);
    setFocusMode(pf::CaptureFocusMode::AutoFocus, pf::CaptureExposureMode::AutoExpose, point, true);
}

void QVCameraViewController::cameraPreviewViewControllerDidChangeZoomBy(QVCameraPreviewViewController&, double scale) {
    // The scale is relative to the stored zoom: at zoom 2 a scale of 1.5 asks for 3, which is then
    // clamped to the camera's limit.
    setCurrentZoom(currentZoom_ * scale);
}

void QVCameraViewController::cameraViewDidChangeZoomTo(QVCameraView&, double value) {
    // The inverse of the logarithm in setCurrentZoom(): with a maximum of 4, a slider value of 0.5
    // gives zoom 2. Values past the slider's ends are clamped there.
    setCurrentZoom(std::pow(maxZoom(), value));
}

void QVCameraViewController::cameraToolbarViewFlipPressed(QVCameraToolbarView&) {
    // Disabling the controls first keeps a second flip or a shot from being asked for while the
    // inputs are swapped. They return from the main queue once the swap is over.
    updateCameraControls(false);
    onSessionQueue([](QVCameraViewController& camera) {
        auto device = camera.activeDevice();
        // With no camera attached there is no position to turn from, so the unspecified one is
        // passed.
        const auto wanted = qv_flippedDevicePosition(device ? device->position() : pf::CaptureDevicePosition::Unspecified);
        camera.attachInputToSessionWithPreferredPosition(wanted);
        camera.attachControlsToInputDevice();
        camera.onMainQueue([](QVCameraViewController& c) { c.updateCameraControls(c.sessionRunningAndCameraAuthorized()); });
    });
}

void QVCameraViewController::cameraToolbarViewFlashPressed(QVCameraToolbarView& toolbar) {
    // The next mode is counted from the one the toolbar shows, which is the last one the device
    // reported.
    setFlashMode(nextFlashMode(toolbar.cameraFlashMode()));
}

void QVCameraViewController::cameraToolbarViewDidSelectAsset(QVCameraToolbarView&,
                                                             const std::shared_ptr<pf::Object>& asset) {
    if (auto delegate = delegate_.lock()) delegate->cameraViewControllerDidSelectAsset(*this, asset);
}

void QVCameraViewController::didChangeOrientationTo(QVDeviceOrientation orientation) {
    gravityOrientation_ = orientation;
    orientationChanged();
}

// MARK: - Orientation

void QVCameraViewController::orientationChanged() {
    // The preview follows the interface's orientation, while the icons follow gravity. On a device
    // held sideways with a fixed interface, the picture stays and the icons turn.
    if (previewViewController_) previewViewController_->setVideoOrientation(statusBarOrientation());
    updateIconTransform();
}

double QVCameraViewController::angleFromOrientation(QVDeviceOrientation orientation) {
    // The angles are those of the orientations themselves, and updateIconTransform() uses their
    // difference. A value outside 1 to 4 counts as upright.
    switch (orientation) {
        case 1: return 0;
        case 2: return std::numbers::pi;
        case 3: return std::numbers::pi / 2;
        case 4: return 3 * std::numbers::pi / 2;
        default: return 0;
    }
}

void QVCameraViewController::updateIconTransform() {
    if (!cameraView_) return;
    // If the interface has turned with the device, both angles are equal and the icons stay
    // straight. Gravity at 3 with the status bar at 1 gives a quarter turn; 1 against 4 gives
    // minus three quarters, which the camera view folds into its 0 to 3 range.
    const double angle = angleFromOrientation(gravityOrientation_) - angleFromOrientation(statusBarOrientation());
    // The views are copied so that the animation block does not need the screen. The toolbar needs
    // no check of its own because it is created before the camera view.
    auto cameraView = cameraView_;
    auto toolbar = cameraToolbarView_;
    pf::View::animateWithDuration(qv_cameraIconAnimationDuration(), [cameraView, toolbar, angle] {
        cameraView->setIconCorrectionAngle(angle);
        toolbar->setIconTransform(pf::AffineTransform::makeRotation(angle));
    });
}

// MARK: - Taking and saving photos

void QVCameraViewController::didShoot() {
    updateCameraControls(false);
    // The orientation is taken at the press, since the device may be turned before the session
    // queue gets to the capture.
    const QVDeviceOrientation orientation = gravityOrientation_;
    onSessionQueue([orientation](QVCameraViewController& camera) {
        auto output = camera.stillImageOutput();
        auto strong = camera.self();
        if (!output) {
            // No capture will follow to enable the controls again, so it is done here.
            camera.onMainQueue([](QVCameraViewController& c) { c.updateCameraControls(c.sessionRunningAndCameraAuthorized()); });
            MVLogError("Error capturing photo: %s", "the camera has no still output");
            return;
        }
        // The screen is held until the photo has been handed on, so a photo taken just before the
        // screen goes away is still saved; the last reference goes back to the main queue.
        output->captureStillImageAsynchronously(
            orientation, [strong](std::optional<std::vector<std::uint8_t>> jpeg, std::optional<pf::Error> error) mutable {
                pf::DispatchQueue::main()->async(
                    [strong = std::move(strong), jpeg = std::move(jpeg), error = std::move(error)]() mutable {
                        // The controls return before the outcome is looked at, so a failed capture
                        // does not leave them disabled and the next photo need not wait for this
                        // one to be saved.
                        strong->updateCameraControls(strong->sessionRunningAndCameraAuthorized());
                        if (error || !jpeg) {
                            MVLogError("Error capturing photo: %s",
                                       error ? qv_errorCauseDescription(*error).c_str() : "no photo data");
                            return;
                        }
                        strong->saveImageToCameraRoll(std::move(*jpeg));
                    });
            });
    });
}

std::optional<pf::Value> QVCameraViewController::generateImageMetadata() const {
    // Turning off location saving leaves out the whole set, including times, make, model and
    // software, and the JPEG is then written as it was captured.
    if (!settings_->saveLocation()) return std::nullopt;
    auto metadata = QVMutableImageMetadata::metadata();
    // One reading serves both times, so they cannot differ.
    const pf::Date now = pf::Date::now();
    metadata->setOriginalTime(now);
    metadata->setDigitizedTime(now);
    metadata->setMake(qv_cameraMake());
    metadata->setModel(qv_cameraModel());
    metadata->setSoftware(std::string(SoftwareName));
    // The location clears the heading: the heading comes after it.
    metadata->setLocation(locationBehavior_->location());
    metadata->setHeading(locationBehavior_->heading());
    return metadata->metadataDictionary();
}

void QVCameraViewController::saveImageToCameraRoll(std::vector<std::uint8_t> jpeg) {
    auto injector = pf::Injector::defaultInjector();
    auto writer = injector ? injector->get<pf::PhotoLibraryWriter>() : nullptr;
    if (!writer) {
        MVLogError("Error saving photo: %s", "no photo library writer");
        return;
    }
    if (const std::optional<pf::Value> metadata = generateImageMetadata()) {
        // Merging yields new JPEG data, which replaces the captured bytes before writing. If it
        // fails, the photo is not written. Failures in this method are logged without an alert.
        auto merged = MVImageProperties::jpegDataByMergingProperties(jpeg, *metadata);
        if (!merged.ok()) {
            MVLogError("Error saving photo: %s", qv_errorCauseDescription(merged.error()).c_str());
            return;
        }
        jpeg = std::move(*merged);
    }
    // The writer answers later, so the callback keeps the screen alive until the delegate has been
    // given the photo's identifier.
    auto strong = self();
    writer->writeImageData(std::move(jpeg), std::nullopt, std::nullopt, [strong](pf::Result<std::string> identifier) {
        if (!identifier.ok()) {
            MVLogError("Error saving photo: %s", qv_errorCauseDescription(identifier.error()).c_str());
            return;
        }
        strong->reportSaveToDelegateWithAssetURL(*identifier);
    });
}

void QVCameraViewController::reportSaveToDelegateWithAssetURL(const std::string& url) {
    if (auto delegate = delegate_.lock()) delegate->cameraViewControllerSavedPhotoToURL(*this, url);
}

// MARK: - Errors and alerts

void QVCameraViewController::handleError(const std::optional<pf::Error>& error) {
    // The log gets the cause and the alert the localized description. Without an error the alert
    // is shown with no description. It may be called from the session queue, because showAlert()
    // moves to the main one.
    MVLogError("Camera error: %s", error ? qv_errorCauseDescription(*error).c_str() : "(none)");
    showAlert(QVCameraAlert::GenericError,
              error ? std::optional<std::string>(error->localizedDescription()) : std::nullopt);
}

void QVCameraViewController::hideControlsBeforeError() {
    if (cameraToolbarView_) cameraToolbarView_->hideAllControls();
    if (cameraView_ && cameraView_->widgetView()) cameraView_->widgetView()->setHidden(true);
    // The shoot button is dimmed, not hidden. Nothing here brings the controls back, as answering
    // the alert asks the delegate to close the screen.
    if (shootButton_) shootButton_->setAlpha(0.4);
}

void QVCameraViewController::showAlert(QVCameraAlert alert, const std::optional<std::string>& description) {
    // Any thread: the access answer, the session queue or a runtime-error notice.
    std::weak_ptr<QVCameraViewController> weakSelf = self();
    pf::DispatchQueue::main()->async([weakSelf, alert, description] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        strong->hideControlsBeforeError();
        auto injector = pf::Injector::defaultInjector();
        auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
        // Without registered tables a fresh set is used, so the alert can still be built.
        if (!tables) tables = std::make_shared<QVLocalizationTables>();
        auto controller =
            QVAlertViewController::make(qv_cameraAlertModel(alert, strong->category_, tables->defaultTable(), description));
        const bool settingsAction = qv_cameraAlertHasSettingsAction(alert);
        // Any button asks the delegate to close the camera; the top one first opens the settings
        // if this alert offers that. The settings step does not need the screen, so it comes
        // before the check that the screen still exists.
        controller->setHandler([weakSelf, settingsAction](std::uint64_t button) {
            if (button == QVAlertButtonTop && settingsAction) qv_openApplicationSettings();
            auto camera = weakSelf.lock();
            if (!camera) return;
            if (auto delegate = camera->delegate_.lock()) delegate->cameraViewControllerNeedsToClose(*camera);
        });
        strong->shownAlertKeys_.push_back(qv_cameraAlertKey(alert));
        strong->presentViewController(controller, true);
    });
}
