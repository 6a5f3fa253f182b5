#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/LogSink.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Rect;

// Collects what the platform logs while the test runs.
class LogCapture {
public:
    LogCapture() {
        previous_ = pf::setLogSink([this](pf::LogLevel, std::string_view m) { messages.emplace_back(m); });
    }
    ~LogCapture() { pf::setLogSink(previous_); }
    std::vector<std::string> messages;

private:
    pf::LogSinkFunction previous_;
};

class FrameLoopTest : public qvtest::UITest {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }
    void TearDown() override {
        window->setHidden(true);
        UITest::TearDown();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
};

// A view whose layout throws as long as it is told to.
class Faulty : public pf::View {
public:
    using View::View;
    bool throws = true;
    int layouts = 0;
    void layoutSubviews() override {
        ++layouts;
        if (throws) throw std::runtime_error("layout failed");
    }
};

// Whatever throws inside a frame (a layout, a completion), later frames still run: the failure is
// contained to that window's frame and logged.
TEST_F(FrameLoopTest, AFaultInOneFrameDoesNotStopTheLaterFrames) {
    LogCapture log;
    auto faulty = std::make_shared<Faulty>(Rect::make(0, 0, 100, 100));
    auto healthy = std::make_shared<Faulty>(Rect::make(0, 100, 100, 100));
    healthy->throws = false;
    window->addSubview(faulty);
    window->addSubview(healthy);
    faulty->setNeedsLayout();
    healthy->setNeedsLayout();
    EXPECT_NO_THROW(advance(1.0 / 60));
    EXPECT_EQ(faulty->layouts, 1);
    EXPECT_FALSE(log.messages.empty()) << "the failing frame is logged";

    // The next change is laid out in the next frame.
    faulty->throws = false;
    faulty->setNeedsLayout();
    healthy->setNeedsLayout();
    advance(1.0 / 60);
    EXPECT_EQ(faulty->layouts, 2);
    EXPECT_GE(healthy->layouts, 2);

    // A stop handler that throws: the frame that ran it ends, later animations still complete.
    auto failing = pf::BasicAnimation::withKeyPath("opacity");
    failing->setFromValue(pf::Value(0.0));
    failing->setToValue(pf::Value(1.0));
    failing->setDuration(0.1);
    failing->setDidStop([](const pf::Animation&, bool) { throw std::runtime_error("completion failed"); });
    faulty->layer()->addAnimation(*failing, "fade");
    EXPECT_NO_THROW(advance(0.2));
    std::vector<bool> completions;
    pf::View::animateWithDuration(
        0.1, [&] { healthy->setAlpha(0.5); }, [&](bool f) { completions.push_back(f); });
    advance(0.05);
    advance(0.1);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

}  // namespace
