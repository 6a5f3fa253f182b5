#pragma once

#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/media/CaptureDevice.h"

namespace pf {

// Where the camera's pictures come from, chosen once per process at the first use and logged
// once: the first /dev/video* device that opens and streams (V4L2CaptureDevice), else the
// synthetic camera, a deterministic moving test pattern stepped by the shared clock, with a back
// camera that has a flash and zooms to 6x and a front camera with neither. QUARVEL_CAMERA=synthetic,
// or useSyntheticCamera() before the first use (a start option; tests), forces the synthetic camera.
class CaptureBackEnd {
public:
    static CaptureBackEnd& shared();
    static constexpr const char* EnvironmentVariable = "QUARVEL_CAMERA";
    // Forces the synthetic camera; without effect once the back-end has been chosen (it says so).
    static void useSyntheticCamera();

    const std::string& name() const { return name_; }
    std::vector<std::shared_ptr<CaptureDevice>> devices() const { return devices_; }

    // The synthetic pattern at a moment of the shared clock (straight RGBA), for tests that
    // compare a photo with what the camera saw.
    static cv::Mat syntheticFrame(cv::Size size, double time, CaptureDevicePosition position);

private:
    CaptureBackEnd();
    std::string name_;
    std::vector<std::shared_ptr<CaptureDevice>> devices_;
};

// The synthetic camera of one position; its frames are 640 x 480 unless another size is given.
class SyntheticCaptureDevice : public CaptureDevice {
public:
    static constexpr double MaxZoomBack = 6.0;
    explicit SyntheticCaptureDevice(CaptureDevicePosition position, cv::Size frameSize = {640, 480});
    cv::Size frameSize() const override { return frameSize_; }

protected:
    Result<cv::Mat> readFrame() override;

private:
    cv::Size frameSize_;
};

}  // namespace pf
