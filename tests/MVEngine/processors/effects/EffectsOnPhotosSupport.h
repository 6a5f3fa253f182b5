#pragma once

// What the effects-on-photographs tests share: their fixture, run once per GL version, the
// photographs they draw, a grain texture, and the processors made for a case by name.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

#include "MVEngine/processors/effects/MVColorGradient.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace photostest {

using namespace gputest;
using namespace proctest;

class MVEffectsOnPhotosTest : public GPUTest {};

inline std::vector<std::string> photoNames() {
    return {"leuvenA.jpg", "building.jpg", "fruits.jpg"};
}

// The photographs live in the source tree's fixtures, beside the resources folder that the test
// environment always names (ctest hands the tests only its first variable).
inline std::filesystem::path photoPath(const std::string& name) {
    const char* resources = std::getenv("QUARVEL_RESOURCES");
    if (resources && !std::getenv("QUARVEL_SOURCE_DIR"))
        return std::filesystem::path(resources).parent_path() / "tests" / "fixtures" / "photos" / name;
    return qvtest::fixturePath("photos/" + name);
}

inline cv::Mat photo(const std::string& name) {
    const cv::Mat bgr = cv::imread(photoPath(name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat rgba;
    if (!bgr.empty()) cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// A tiling grain of random levels around mid grey, the same levels on every call.
inline std::shared_ptr<MVTexture> noiseGrain() {
    cv::Mat grain(64, 64, CV_8UC4);
    cv::RNG random(7);
    random.fill(grain, cv::RNG::NORMAL, cv::Scalar(128, 128, 128, 255), cv::Scalar(30, 30, 30, 0));
    auto texture = MVTexture::textureWithImage(grain);
    texture->setWrap(MVFilmProcessor::kRepeatWrap);
    return texture;
}

// A processor that compiles out the stages its parameters leave at their identity draws what its
// full program draws, within a level, on real photographs: one case per combination of stages.
struct SpecialisedCase {
    std::string name;
    std::function<std::shared_ptr<MVOneShotImageProcessor>(std::shared_ptr<MVTexture>, std::shared_ptr<MVTexture>)>
        make;
};

template <class Processor, class Setup>
inline SpecialisedCase specialised(std::string name, Setup setup) {
    return {std::move(name), [setup](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                auto processor = std::make_shared<Processor>(std::move(input), std::move(output));
                setup(*processor);
                return std::static_pointer_cast<MVOneShotImageProcessor>(processor);
            }};
}

// Brown shadows, warm middles, cream highlights.
inline std::shared_ptr<MVColorGradient> sepiaToning() {
    return std::make_shared<MVColorGradient>(MVColorGradient::ControlPoints{
        MVColorGradientControlPoint::controlPointWithPosition(0, MVVector3{0.1f, 0.05f, 0.02f}),
        MVColorGradientControlPoint::controlPointWithPosition(0.5, MVVector3{0.6f, 0.45f, 0.3f}),
        MVColorGradientControlPoint::controlPointWithPosition(1, MVVector3{1.0f, 0.96f, 0.85f})});
}

}  // namespace photostest
