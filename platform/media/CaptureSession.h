#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/media/CaptureDevice.h"
#include "platform/runtime/AtomicProperty.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {

class CaptureSession;

// The input of one device.
class CaptureDeviceInput : public Object {
    PF_CLASS(CaptureDeviceInput, Object)

public:
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
    // Refused (code -11852) while camera access is not authorized.
    static Result<std::shared_ptr<CaptureDeviceInput>> make(const std::shared_ptr<CaptureDevice>& device);
    const std::shared_ptr<CaptureDevice>& device() const { return device_; }
    static void describe(ClassDescription<CaptureDeviceInput>&) {}

private:
    std::shared_ptr<CaptureDevice> device_;
};

// A still output: captures one frame of the session's device and encodes it as a JPEG file whose
// EXIF orientation follows the video orientation of the request (1 portrait, 2 portrait upside
// down, 3 and 4 the landscapes). "capturingStillImage" is observable and true from the first
// request until the handler of the last one in flight has been called. The handler runs on a
// thread of the shared pool. The property can be read on any thread; its changes, and the
// observers' calls about them, are made one at a time in the order the values took (observers are
// called on the thread that made the change, the requester's or the pool's).
class CaptureStillImageOutput : public Object {
    PF_CLASS(CaptureStillImageOutput, Object)

public:
    using CompletionHandler = std::function<void(std::optional<std::vector<std::uint8_t>> jpeg, std::optional<Error>)>;

    CaptureStillImageOutput() = default;
    static constexpr int JpegQuality = 92;

    std::shared_ptr<CaptureSession> session() const;
    void captureStillImageAsynchronously(std::int64_t videoOrientation, CompletionHandler handler);

    // The EXIF orientation a video orientation gives (1 for anything outside 1 to 4).
    static int exifOrientationForVideoOrientation(std::int64_t videoOrientation);
    // JPEG with an EXIF block holding only the orientation; straight RGBA in.
    static Result<std::vector<std::uint8_t>> encodeJPEG(const cv::Mat& rgba, int quality, int exifOrientation);

    bool capturingStillImage() const { return capturing_.load(std::memory_order_acquire); }

    static void describe(ClassDescription<CaptureStillImageOutput>& d) {
        d.property("capturingStillImage", &CaptureStillImageOutput::capturingStillImage);
    }

private:
    friend class CaptureSession;
    // One request more (+1) or fewer (-1) in flight; the property follows whether any is.
    void countCapture(int delta);

    std::weak_ptr<CaptureSession> session_;
    std::mutex captureChangeMutex_;  // orders the changes of the property with their notifications
    int capturesInFlight_ = 0;       // guarded by captureChangeMutex_
    std::atomic<bool> capturing_{false};
};

// A capture session: one video input and still outputs, configured between begin and commit, and
// started and stopped by its owner (on the owner's queue: both block while the device starts or
// stops). "running" is observable and can be read on any thread; its changes and their
// notifications are made one at a time. While it runs, its device's current frame can be read
// (the preview reads one per display frame). Thread-safe.
class CaptureSession : public Object {
    PF_CLASS(CaptureSession, Object)
    PF_ATOMIC_READONLY_PROPERTY(bool, running, Running, false)

public:
    static constexpr const char* PresetPhoto = "AVCaptureSessionPresetPhoto";
    static constexpr const char* RuntimeErrorNotification = "AVCaptureSessionRuntimeErrorNotification";

    CaptureSession() = default;
    ~CaptureSession() override;

    std::string sessionPreset() const;
    void setSessionPreset(std::string preset);

    void beginConfiguration();
    void commitConfiguration();
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const;
    bool canAddOutput(const std::shared_ptr<CaptureStillImageOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureStillImageOutput>& output);
    std::vector<std::shared_ptr<CaptureStillImageOutput>> outputs() const;

    void startRunning();
    void stopRunning();

    // The newest frame of the running device, or an error.
    Result<cv::Mat> currentFrame();
    std::shared_ptr<CaptureDevice> device() const;

    static void describe(ClassDescription<CaptureSession>&) {}

private:
    mutable std::mutex mutex_;
    std::string preset_ = PresetPhoto;
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
    std::vector<std::shared_ptr<CaptureStillImageOutput>> outputs_;
    int configurationDepth_ = 0;
};

}  // namespace pf
