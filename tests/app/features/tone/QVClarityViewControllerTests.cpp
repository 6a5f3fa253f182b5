#include "app/features/tone/QVClarityViewController.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVClarityViewControllerTests_ {

class QVClarityViewControllerTest : public qvtest::FeatureScreenTest<QVClarityViewController> {
protected:
    cv::Size photoSize() const override { return cv::Size(203, 137); }
    void open() {
        window = pf::Window::make(pf::Screen::mainScreen());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        advance(1.0 / 60);
    }

};

// The screen is found the way the main screen finds it: through the feature type's class name,
// made with the session and a navigation state.
TEST_F(QVClarityViewControllerTest, TheFeatureTypeMakesTheScreenByName) {
    const pf::Class* cls = QVFeatureType(QVFeatureTypeClarity).featureViewControllerClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, &QVClarityViewController::staticClass());
    EXPECT_TRUE(cls->isSubclassOf(QVFeatureViewController::staticClass()));

    auto state = QVNavigationState::navigationStateWithMVViewState(std::nullopt, nullptr);
    auto made = cls->makeWithArguments(pf::Array{pf::Value(session), pf::Value(state)});
    ASSERT_TRUE(made.ok()) << made.error().debugDescription();
    screen = std::dynamic_pointer_cast<QVClarityViewController>(*made);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->session(), session);
    EXPECT_EQ(screen->initialNavigationState(), state);
    // A wrong argument is an error, not a screen over nothing.
    EXPECT_FALSE(cls->makeWithArguments(pf::Array{pf::Value(3.0), pf::Value()}).ok());
}

// The screen renders the whole photo through the clarity processor: with no brushes to paint the
// mask, the mask is full strength everywhere and the mask tools are disabled.
TEST_F(QVClarityViewControllerTest, TheScreenRendersThroughAFullStrengthMaskWithTheMaskToolsDisabled) {
    screen = std::make_shared<QVClarityViewController>(session);
    open();
    auto processor = screen->featureProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(screen->model()->featureProcessorClass(), &QVClarityProcessor::staticClass());

    ASSERT_NE(screen->maskTexture(), nullptr);
    const cv::Mat mask = screen->maskTexture()->image();
    double lowest = 0;
    cv::minMaxLoc(mask.reshape(1), &lowest, nullptr);
    EXPECT_EQ(lowest, 255);

    QVFeatureItemCollectionPtr maskCategory;
    for (const auto& category : screen->model()->categories())
        if (std::dynamic_pointer_cast<QVFeatureMaskCategory>(category)) maskCategory = category;
    ASSERT_NE(maskCategory, nullptr);
    EXPECT_TRUE(maskCategory->isDisabled());
    ASSERT_FALSE(maskCategory->items().empty());
    for (const auto& item : maskCategory->items()) EXPECT_TRUE(item->isDisabled()) << item->keyPath();
    // The other categories stay usable.
    EXPECT_FALSE(screen->model()->itemForKeyPath("Adjust")->isDisabled());
    EXPECT_FALSE(screen->model()->itemForKeyPath("Adjust.Clarity")->isDisabled());

    processor->setClarity(0.7);
    processor->setFineContrast(0.4);
    screen->mvView()->setNeedsDisplayContent();
    advance(1.0 / 60);
    // The engine over the photo and a mask of ones, by itself.
    auto input = MVMMTexture::makeWithImage(photo);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto fullMask = MVTexture::textureWithImage(cv::Mat(mask.rows, mask.cols, CV_8U, cv::Scalar(255)));
    QVClarityProcessor direct(input, fullMask, output);
    direct.setInputModel(processor->inputModel());
    direct.process();
    const cv::Mat shown = screen->featureTexture()->image();
    EXPECT_LE(qvtest::largestDifference(shown, output->image()), 1);
    EXPECT_GT(qvtest::largestDifference(shown, photo), 10) << "the values change the photo";
}

}  // namespace QVClarityViewControllerTests_
}  // namespace
