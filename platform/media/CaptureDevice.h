#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/AtomicProperty.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {

// The platform's numbers for capture devices and their modes.
enum class CaptureDevicePosition : int { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureFlashMode : std::int64_t { Off = 0, On = 1, Auto = 2 };
enum class CaptureFocusMode : int { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class CaptureExposureMode : int { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2 };
enum class CaptureAuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The error domain of capture, with the platform's code for an application that may not use the
// camera.
inline constexpr const char* CaptureErrorDomain = "AVFoundationErrorDomain";
inline constexpr long CaptureErrorApplicationIsNotAuthorizedToUseDevice = -11852;
inline constexpr long CaptureErrorDeviceNotAvailable = -11814;
inline constexpr long CaptureErrorSessionNotRunning = -11803;

// A camera. Its observable properties ("hasFlash", "flashMode", "adjustingFocus",
// "adjustingExposure", "videoMaxZoomFactor") can be read on any thread and change on the thread
// that changes them (the adjustments settle on the thread that reads frames), one change at a time;
// observers move to their own queue. "hasFlash" and "videoMaxZoomFactor" are fixed at creation. Changes need the configuration lock (lockForConfiguration), which one
// holder at a time may hold; a change made without it is refused with an error. Frames come from
// the back-end (a V4L2 device or the synthetic camera), as straight RGBA at the device's size,
// zoomed by the zoom factor. Thread-safe.
class CaptureDevice : public Object {
    PF_CLASS(CaptureDevice, Object)
    PF_READONLY_PROPERTY(bool, hasFlash, HasFlash, false)
    PF_ATOMIC_READONLY_PROPERTY(std::int64_t, flashMode, FlashMode, 0)
    PF_ATOMIC_READONLY_PROPERTY(bool, adjustingFocus, AdjustingFocus, false)
    PF_ATOMIC_READONLY_PROPERTY(bool, adjustingExposure, AdjustingExposure, false)
    PF_READONLY_PROPERTY(double, videoMaxZoomFactor, VideoMaxZoomFactor, 1.0)

public:
    CaptureDevice() = default;
    CaptureDevice(std::string uniqueID, std::string localizedName, CaptureDevicePosition position, bool hasFlash,
                  double maxZoom);

    // The video devices of the back-end chosen at the first call (see CaptureBackEnd), in its order.
    static std::vector<std::shared_ptr<CaptureDevice>> devices();

    // Camera access. A desktop has nobody to ask: a request while the state is not determined
    // grants it; tests script the state. The answer comes on a thread of the shared pool.
    static CaptureAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(CaptureAuthorizationStatus status);
    static void requestAccess(std::function<void(bool granted)> handler);

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& localizedName() const { return localizedName_; }
    CaptureDevicePosition position() const { return position_; }

    // False with an error when another holder has it.
    Status lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;

    bool isFlashModeSupported(std::int64_t mode) const;
    Status changeFlashMode(std::int64_t mode);

    bool isFocusPointOfInterestSupported() const { return true; }
    bool isFocusModeSupported(CaptureFocusMode mode) const;
    Point focusPointOfInterest() const;
    Status setFocusPointOfInterest(Point point);
    CaptureFocusMode focusMode() const;
    // An auto focus adjusts for a moment of the shared clock (adjustingFocus true, then false).
    Status setFocusMode(CaptureFocusMode mode);

    bool isExposurePointOfInterestSupported() const { return true; }
    bool isExposureModeSupported(CaptureExposureMode mode) const;
    Point exposurePointOfInterest() const;
    Status setExposurePointOfInterest(Point point);
    CaptureExposureMode exposureMode() const;
    Status setExposureMode(CaptureExposureMode mode);

    bool isSubjectAreaChangeMonitoringEnabled() const;
    Status setSubjectAreaChangeMonitoringEnabled(bool enabled);

    double videoZoomFactor() const;
    // Within 1 and the maximal factor.
    Status setVideoZoomFactor(double factor);

    // The notice of a changed subject area (a scene change), posted by the back-end when the
    // monitoring is on, on the default notification centre with the device as sender.
    static constexpr const char* SubjectAreaDidChangeNotification = "AVCaptureDeviceSubjectAreaDidChangeNotification";
    void postSubjectAreaDidChange();

    // One frame as straight RGBA (CV_8UC4), zoomed; an error when the device cannot deliver.
    Result<cv::Mat> captureFrame();
    // The frame size before zoom.
    virtual cv::Size frameSize() const;

    // The work the adjusting properties model: ends the adjustments started by a focus or
    // exposure change (the synthetic camera calls it as its clock moves on).
    void settleAdjustments();

    static void describe(ClassDescription<CaptureDevice>&) {}

protected:
    // The back-end's raw frame, before zoom.
    virtual Result<cv::Mat> readFrame();
    // Whether the back-end zooms itself (a V4L2 zoom control); otherwise the frame is cropped.
    virtual bool zoomsInHardware() const { return false; }
    virtual void applyHardwareZoom(double) {}

private:
    Status requireLock() const;

    std::string uniqueID_;
    std::string localizedName_;
    CaptureDevicePosition position_ = CaptureDevicePosition::Unspecified;
    mutable std::mutex mutex_;
    bool locked_ = false;
    Point focusPoint_{0.5, 0.5};
    Point exposurePoint_{0.5, 0.5};
    CaptureFocusMode focusMode_ = CaptureFocusMode::ContinuousAutoFocus;
    CaptureExposureMode exposureMode_ = CaptureExposureMode::ContinuousAutoExposure;
    bool subjectAreaMonitoring_ = false;
    double zoom_ = 1.0;
};

}  // namespace pf
