/*
 * Holds a camera's settings and turns its raw frames into zoomed ones. Changes to flash, focus,
 * exposure, zoom and monitoring first pass requireLock(), so callers bracket them with
 * lockForConfiguration() and unlockForConfiguration(). That configuration lock is a flag guarded
 * by the mutex, not the mutex itself, which is held only for short reads and writes.
 * captureFrame() gets its picture from the overridable readFrame() and crops it unless the device
 * zooms itself. The authorization state is one value for the whole process.
 */
#include "platform/media/CaptureDevice.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "platform/media/CaptureBackEnd.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

namespace pf {

namespace {

std::atomic<CaptureAuthorizationStatus>& captureAuthorization() {
    static std::atomic<CaptureAuthorizationStatus> status{CaptureAuthorizationStatus::NotDetermined};
    return status;
}

Error captureError(long code, const std::string& text) {
    return Error(CaptureErrorDomain, code, text);
}

}  // namespace

CaptureDevice::CaptureDevice(std::string uniqueID, std::string localizedName, CaptureDevicePosition position,
                             bool hasFlash, double maxZoom)
    : uniqueID_(std::move(uniqueID)), localizedName_(std::move(localizedName)), position_(position) {
    setHasFlash(hasFlash);
    // A maximum below 1 would leave setVideoZoomFactor() no factor to accept, not even the initial
    // 1.0.
    setVideoMaxZoomFactor(maxZoom < 1 ? 1 : maxZoom);
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices() {
    return CaptureBackEnd::shared().devices();
}

CaptureAuthorizationStatus CaptureDevice::authorizationStatus() {
    return captureAuthorization().load();
}

void CaptureDevice::setAuthorizationStatus(CaptureAuthorizationStatus status) {
    captureAuthorization().store(status);
}

void CaptureDevice::requestAccess(std::function<void(bool granted)> handler) {
    auto expected = CaptureAuthorizationStatus::NotDetermined;
    // Only NotDetermined becomes Authorized, in one atomic step, so a Denied set earlier stays.
    // This happens even when the handler is empty.
    captureAuthorization().compare_exchange_strong(expected, CaptureAuthorizationStatus::Authorized);
    if (!handler) return;
    DispatchQueue::global()->async([handler = std::move(handler)] {
        // The state is read when the block runs, so a setAuthorizationStatus() made in between
        // decides the answer.
        handler(authorizationStatus() == CaptureAuthorizationStatus::Authorized);
    });
}

Status CaptureDevice::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    // The lock does not nest: a second call by the same holder is refused too.
    if (locked_) return captureError(CaptureErrorDeviceNotAvailable, "The camera is being configured by another client");
    locked_ = true;
    return {};
}

// Call this only after a lockForConfiguration() that succeeded. The flag records no owner, so a
// call after a refused attempt would end the other holder's lock.
void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    locked_ = false;
}

bool CaptureDevice::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

// Takes the mutex itself, and std::mutex is not recursive, so setters must call this before they
// lock mutex_.
Status CaptureDevice::requireLock() const {
    std::lock_guard lock(mutex_);
    if (!locked_) return captureError(CaptureErrorDeviceNotAvailable, "The camera is not locked for configuration");
    return {};
}

bool CaptureDevice::isFlashModeSupported(std::int64_t mode) const {
    // Without a flash Off is still accepted, so callers can switch it off without checking
    // hasFlash() first.
    if (!hasFlash()) return mode == static_cast<std::int64_t>(CaptureFlashMode::Off);
    return mode >= 0 && mode <= 2;
}

Status CaptureDevice::changeFlashMode(std::int64_t mode) {
    if (auto s = requireLock(); !s) return s;
    if (!isFlashModeSupported(mode)) return captureError(CaptureErrorDeviceNotAvailable, "The flash mode is not supported");
    setFlashMode(mode);
    return {};
}

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const {
    return mode == CaptureFocusMode::AutoFocus || mode == CaptureFocusMode::ContinuousAutoFocus ||
           mode == CaptureFocusMode::Locked;
}

Point CaptureDevice::focusPointOfInterest() const {
    std::lock_guard lock(mutex_);
    return focusPoint_;
}

// Storing the point starts no adjustment; setFocusMode() does that.
Status CaptureDevice::setFocusPointOfInterest(Point point) {
    if (auto s = requireLock(); !s) return s;
    std::lock_guard lock(mutex_);
    focusPoint_ = point;
    return {};
}

CaptureFocusMode CaptureDevice::focusMode() const {
    std::lock_guard lock(mutex_);
    return focusMode_;
}

Status CaptureDevice::setFocusMode(CaptureFocusMode mode) {
    if (auto s = requireLock(); !s) return s;
    {
        // The mutex is released before adjustingFocus changes, so an observer run by that change
        // can call focusMode() without a deadlock.
        std::lock_guard lock(mutex_);
        focusMode_ = mode;
    }
    // AutoFocus and ContinuousAutoFocus leave the property true until settleAdjustments(); Locked
    // does not touch it.
    if (mode != CaptureFocusMode::Locked) setAdjustingFocus(true);
    return {};
}

bool CaptureDevice::isExposureModeSupported(CaptureExposureMode mode) const {
    return mode == CaptureExposureMode::AutoExpose || mode == CaptureExposureMode::ContinuousAutoExposure ||
           mode == CaptureExposureMode::Locked;
}

Point CaptureDevice::exposurePointOfInterest() const {
    std::lock_guard lock(mutex_);
    return exposurePoint_;
}

Status CaptureDevice::setExposurePointOfInterest(Point point) {
    if (auto s = requireLock(); !s) return s;
    std::lock_guard lock(mutex_);
    exposurePoint_ = point;
    return {};
}

CaptureExposureMode CaptureDevice::exposureMode() const {
    std::lock_guard lock(mutex_);
    return exposureMode_;
}

// Follows the same steps as setFocusMode(), with the mutex released before the property changes.
Status CaptureDevice::setExposureMode(CaptureExposureMode mode) {
    if (auto s = requireLock(); !s) return s;
    {
        std::lock_guard lock(mutex_);
        exposureMode_ = mode;
    }
    if (mode != CaptureExposureMode::Locked) setAdjustingExposure(true);
    return {};
}

bool CaptureDevice::isSubjectAreaChangeMonitoringEnabled() const {
    std::lock_guard lock(mutex_);
    return subjectAreaMonitoring_;
}

Status CaptureDevice::setSubjectAreaChangeMonitoringEnabled(bool enabled) {
    if (auto s = requireLock(); !s) return s;
    std::lock_guard lock(mutex_);
    subjectAreaMonitoring_ = enabled;
    return {};
}

double CaptureDevice::videoZoomFactor() const {
    std::lock_guard lock(mutex_);
    return zoom_;
}

Status CaptureDevice::setVideoZoomFactor(double factor) {
    if (auto s = requireLock(); !s) return s;
    // Written as a negated range test so that NaN is refused as well. With a maximum of 6, both 1
    // and 6 pass, while 0.5 and 6.5 are refused.
    if (!(factor >= 1 && factor <= videoMaxZoomFactor()))
        return captureError(CaptureErrorDeviceNotAvailable, "The zoom factor is outside the device's range");
    {
        std::lock_guard lock(mutex_);
        zoom_ = factor;
    }
    // Called after the mutex is released, so an override may read videoZoomFactor() and finds the
    // new value.
    if (zoomsInHardware()) applyHardwareZoom(factor);
    return {};
}

void CaptureDevice::postSubjectAreaDidChange() {
    if (!isSubjectAreaChangeMonitoringEnabled()) return;
    // No mutex is held here, so an observer may call back into the device. The device must be
    // owned by a shared_ptr for shared_from_this() to work.
    NotificationCenter::defaultCenter()->post(SubjectAreaDidChangeNotification, shared_from_this());
}

// Ends focus and exposure adjustments together, however far apart they began.
void CaptureDevice::settleAdjustments() {
    setAdjustingFocusIfStill(true, false);
    setAdjustingExposureIfStill(true, false);
}

cv::Size CaptureDevice::frameSize() const {
    return {640, 480};
}

// A device that does not override this still reports a frame size, but each captureFrame() returns
// this error.
Result<cv::Mat> CaptureDevice::readFrame() {
    return captureError(CaptureErrorDeviceNotAvailable, "The camera delivers no frames");
}

Result<cv::Mat> CaptureDevice::captureFrame() {
    auto frame = readFrame();
    if (!frame) return frame.error();
    // The zoom is read after the frame arrives, so a change made while waiting for the frame
    // already applies to it.
    const double zoom = videoZoomFactor();
    if (zoomsInHardware() || zoom <= 1.0) return frame;
    // A centred crop of 1/zoom of each side, scaled back to the frame's size.
    const cv::Mat& full = *frame;
    // At zoom 3 a 640 x 480 frame gives a 213 x 160 crop at (213, 160). The lower bound of 1 keeps
    // the crop from being empty at a very large zoom.
    const int w = std::max(1, int(full.cols / zoom + 0.5)), h = std::max(1, int(full.rows / zoom + 0.5));
    const cv::Rect crop((full.cols - w) / 2, (full.rows - h) / 2, w, h);
    cv::Mat zoomed;
    // full(crop) is a view into the frame, not a copy; the result goes to a separate matrix, so
    // the source pixels stay as they were.
    cv::resize(full(crop), zoomed, full.size(), 0, 0, cv::INTER_LINEAR);
    return zoomed;
}

}  // namespace pf
