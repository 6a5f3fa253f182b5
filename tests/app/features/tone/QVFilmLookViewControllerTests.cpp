#include <gtest/gtest.h>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVAnalogViewController.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVBWViewController.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/ui/views/Window.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

// The black-and-white and analog screens driven as the toolbars drive them: selections, toggles and
// long-press resets reach the screens' handlers inside one undo step each, and the pictures change.

namespace {
namespace QVFilmLookViewControllerTests_ {

template <class Screen>
class FilmLookScreenTest : public qvtest::FeatureScreenTest<Screen> {
protected:
    void open() {
        this->screen = std::make_shared<Screen>(this->session);
        this->window = pf::Window::make(pf::Screen::mainScreen());
        this->window->setRootViewController(this->screen);
        this->window->makeKeyAndVisible();
        this->window->layoutIfNeeded();
        frame();
    }
    void frame() { this->advance(1.0 / 60); }
    QVFeatureItemPtr item(const char* keyPath) {
        auto found = this->screen->model()->itemForKeyPath(keyPath);
        EXPECT_NE(found, nullptr) << keyPath;
        return found;
    }
    // A tap on the category, then on the item, as the toolbars report them.
    void select(const char* category, const char* keyPath) {
        auto& toolbars = *this->screen->toolbarsViewController();
        toolbars.selectItem(item(category), true, true);
        toolbars.selectItem(item(keyPath), true, true);
        frame();
    }
    void toggle(const char* keyPath) {
        this->screen->toolbarViewControllerDidTapToggleItem(*this->screen->toolbarsViewController(), item(keyPath));
        frame();
    }
    void longPress(const char* keyPath) {
        this->screen->toolbarViewControllerDidLongPressItem(*this->screen->toolbarsViewController(), item(keyPath));
        frame();
    }
    // A horizontal drag of the selected item's value over the canvas.
    void drag(double distance) {
        auto& adjust = *this->screen->adjustBehavior();
        adjust.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
        adjust.mvViewPanned(pf::GestureRecognizerState::Changed, {distance, 0});
        frame();
        adjust.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
        frame();
    }
    void undo() {
        this->screen->undoState();
        frame();
    }
    void redo() {
        this->screen->redoState();
        frame();
    }
    cv::Mat shown() { return this->screen->featureTexture()->image(); }
};

using QVBWViewControllerTest = FilmLookScreenTest<QVBWViewController>;
using QVAnalogViewControllerTest = FilmLookScreenTest<QVAnalogViewController>;

TEST_F(QVBWViewControllerTest, TheFeatureTypesMakeTheirScreensByName) {
    const struct {
        std::uint64_t type;
        const pf::Class* expected;
    } cases[] = {{QVFeatureTypeBW, &QVBWViewController::staticClass()},
                 {QVFeatureTypeAnalog, &QVAnalogViewController::staticClass()}};
    for (const auto& c : cases) {
        const pf::Class* cls = QVFeatureType(c.type).featureViewControllerClass();
        ASSERT_EQ(cls, c.expected);
        auto state = QVNavigationState::navigationStateWithMVViewState(std::nullopt, nullptr);
        auto made = cls->makeWithArguments(pf::Array{pf::Value(session), pf::Value(state)});
        ASSERT_TRUE(made.ok()) << made.error().debugDescription();
        EXPECT_TRUE(std::dynamic_pointer_cast<QVFeatureViewController>(*made));
    }
}

// Red at full strength; a lowered strength survives choosing Red again; Yellow starts at full
// strength again. Each choice is one undo step.
TEST_F(QVBWViewControllerTest, ChoosingAFilterStartsItAtFullStrength) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_NE(processor, nullptr);
    const cv::Mat grey = shown();
    select("Filter", "Filter.Filter.Red");
    EXPECT_EQ(processor->colorFilter().value(), QVBWProcessorColorFilterRed);
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), 1);
    EXPECT_GT(qvtest::largestDifference(shown(), grey), 10) << "the red filter shows";
    // The strength slider lowered by a drag on the canvas, as a user does.
    select("Filter", "Filter.FilterIntensity");
    drag(-80);
    const double lowered = processor->colorFilterIntensity();
    ASSERT_LT(lowered, 0.9);
    select("Filter", "Filter.Filter.Red");
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), lowered);
    select("Filter", "Filter.Filter.Yellow");
    EXPECT_EQ(processor->colorFilter().value(), QVBWProcessorColorFilterYellow);
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), 1);

    undo();
    EXPECT_EQ(processor->colorFilter().value(), QVBWProcessorColorFilterRed);
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), lowered);
    redo();
    EXPECT_EQ(processor->colorFilter().value(), QVBWProcessorColorFilterYellow);
    EXPECT_DOUBLE_EQ(processor->colorFilterIntensity(), 1);
}

// A new frame starts at width 0; the frame in use chosen again keeps its width; no frame restores
// the engine's neutral one.
TEST_F(QVBWViewControllerTest, ChoosingAFrameResetsItsWidth) {
    open();
    auto processor = screen->featureProcessor();
    select("Frame", "Frame.Border.Paper");
    EXPECT_EQ(processor->frameTextureName(), "BWFramePaper.png");
    select("Frame", "Frame.FrameWidth");
    drag(80);
    const double widened = processor->frameWidth();
    ASSERT_GT(widened, 0.1);
    const cv::Mat framed = shown();
    select("Frame", "Frame.Border.Paper");
    EXPECT_DOUBLE_EQ(processor->frameWidth(), widened);
    select("Frame", "Frame.Border.Film");
    EXPECT_EQ(processor->frameTextureName(), "BWFrameFilm.png");
    EXPECT_DOUBLE_EQ(processor->frameWidth(), 0);
    EXPECT_GT(qvtest::largestDifference(shown(), framed), 10);
    select("Frame", "Frame.Border.NoFrame");
    EXPECT_FALSE(processor->frameTextureName());
    undo();
    EXPECT_EQ(processor->frameTextureName(), "BWFrameFilm.png");
}

// A light leak starts at full intensity; four toggles bring the rotation round; a long press
// resets intensity and rotation and keeps the image; toggling with no light leak steps the
// rotation the next light leak gets.
TEST_F(QVAnalogViewControllerTest, LightLeakChoiceToggleAndReset) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_NE(processor, nullptr);
    const cv::Mat plain = shown();
    select("Leak", "Leak.LightLeak.Edge");
    select("Leak", "Leak.LightLeak.NoLightLeak");
    EXPECT_FALSE(processor->lightLeakTextureName());
    toggle("Leak.LightLeak.NoLightLeak");
    EXPECT_EQ(processor->lightLeakRotation().value(), QVLightLeakRotation90);
    select("Leak", "Leak.LightLeak.Warm");
    EXPECT_EQ(processor->lightLeakTextureName(), "AnalogLightLeakWarm.png");
    EXPECT_DOUBLE_EQ(processor->lightLeakIntensity(), 1);
    EXPECT_EQ(processor->lightLeakRotation().value(), QVLightLeakRotation90) << "the rotation stays";
    EXPECT_GT(qvtest::largestDifference(shown(), plain), 10) << "the light leak shows";
    for (std::uint64_t expected : {QVLightLeakRotation180, QVLightLeakRotation270, QVLightLeakRotation0}) {
        toggle("Leak.LightLeak.Warm");
        EXPECT_EQ(processor->lightLeakRotation().value(), expected);
    }
    toggle("Leak.LightLeak.Warm");
    undo();
    EXPECT_EQ(processor->lightLeakRotation().value(), QVLightLeakRotation0) << "each toggle is one step";
    redo();
    processor->setLightLeakIntensity(0.4);
    longPress("Leak.LightLeak.Warm");
    EXPECT_DOUBLE_EQ(processor->lightLeakIntensity(), 0);
    EXPECT_EQ(processor->lightLeakRotation().value(), QVLightLeakRotation0);
    EXPECT_EQ(processor->lightLeakTextureName(), "AnalogLightLeakWarm.png");
}

TEST_F(QVAnalogViewControllerTest, FrameChoiceAndTheModelOffersNoControlOutsideTheInputModel) {
    open();
    auto processor = screen->featureProcessor();
    select("Frame", "Frame.Border.White");
    EXPECT_EQ(processor->frameTextureName(), "AnalogFrameWhite.png");
    processor->setFrameWidth(0.5);
    select("Frame", "Frame.Border.Rough");
    EXPECT_DOUBLE_EQ(processor->frameWidth(), 0);
    // Every value item edits a key that undo, presets and projects carry.
    const MVKeySet& keys = *QVAnalogProcessor::inputModelPropertyKeys();
    screen->model()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& it, bool&) {
        // The mask category's brush sliders edit the brush controls and the mask, not the processor.
        if (it->targetObjectKeyPath()) return;
        if (auto path = it->targetObjectValueKeyPath(); path && path->rfind("qv_", 0) != 0) {
            EXPECT_NE(std::find(keys.begin(), keys.end(), *path), keys.end()) << it->keyPath();
        }
    });
}

}  // namespace QVFilmLookViewControllerTests_
}  // namespace
