/*
 * Checks that a processor with a progress target stores, validates and resets its two progress
 * values. A small subclass does its work only while the target is ahead of what is processed, then
 * records the new value through the base class. The test drives it by setter, by key, through one
 * process() call and through a reset.
 */
#include "MVEngine/processors/framework/MVProgressiveImageProcessor.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"

namespace {

// Paints "strokes" up to the target, remembering which it did, as the painter keeps the contract.
class StrokeProcessor : public MVProgressiveImageProcessor {
public:
    void process() override {
        if (processedProgress() == 0) painted = 0;
        if (processedProgress() >= targetProgress()) return;
        // The cast truncates; a target of 0.6 gives 6, the count checked below.
        painted = static_cast<int>(targetProgress() * 10);
        setProcessedProgress(targetProgress());
    }
    // Starts at -1 to tell a processor that never ran from one that began at zero.
    int painted = -1;
};

// Other exception types pass through and fail the test.
std::string raisedReason(const std::function<void()>& f) {
    try {
        f();
    } catch (const MVInvalidArgumentException& e) {
        return e.reason();
    }
    return "(nothing raised)";
}

TEST(MVProgressiveImageProcessor, TracksTargetAndProcessedProgress) {
    auto processor = std::make_shared<StrokeProcessor>();
    EXPECT_EQ(processor->targetProgress(), 0);
    EXPECT_EQ(processor->processedProgress(), 0);
    EXPECT_EQ(processor->canvasSize(), cv::Size2d());
    EXPECT_EQ(processor->minTargetProgress(), 0);
    EXPECT_EQ(processor->maxTargetProgress(), 1);
    EXPECT_EQ(processor->defaultTargetProgress(), 0);

    // 0.6 comes last, so it is the value the refused calls must leave in place.
    for (double accepted : {0.0, 1.0, 0.6}) {
        processor->setTargetProgress(accepted);
        EXPECT_EQ(processor->targetProgress(), accepted);
    }
    const std::pair<double, const char*> refused[] = {{1.5, "targetProgress <= self.maxTargetProgress"},
                                                      {-0.1, "targetProgress >= self.minTargetProgress"}};
    for (const auto& [value, condition] : refused) {
        // The init-capture copies the value, since C++17 does not let a lambda capture a
        // structured binding by name.
        std::string reason = raisedReason([&, value = value] { processor->setTargetProgress(value); });
        EXPECT_NE(reason.find(std::string("Parameter assertion failure: ") + condition +
                              " in -[MVProgressiveImageProcessor _verifyTargetProgress:]"),
                  std::string::npos)
            << reason;
        EXPECT_EQ(processor->targetProgress(), 0.6);
    }
    // By name, as screens and undo states reach it.
    EXPECT_EQ(processor->valueForKey("targetProgress")->doubleValue(), 0.6);
    EXPECT_THROW((void)processor->setValueForKey(pf::Value(1.2), "targetProgress"), MVInvalidArgumentException);

    processor->process();
    EXPECT_EQ(processor->painted, 6);
    EXPECT_EQ(processor->processedProgress(), 0.6);
    // Makes both values non-zero and unequal, so the reset has to clear each.
    processor->setTargetProgress(0.8);
    processor->resetProgress();
    EXPECT_EQ(processor->targetProgress(), 0);
    EXPECT_EQ(processor->processedProgress(), 0);
}

}  // namespace
