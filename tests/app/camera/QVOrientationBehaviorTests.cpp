/*
 * Checks how QVOrientationBehavior turns gravity samples into a device orientation and when it
 * tells its delegate. Injector modules decide which motion manager the behaviour gets: the
 * desktop's, which has no motion, or a scripted one that the tests feed by hand. A delivered
 * sample waits on the main queue, is turned into an orientation there, and reaches the delegate
 * only if it brings a known, different one. The InjectorScope must therefore stand before the
 * behaviour is made, and the run loop must turn before results are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "MVKit/MVLogger.h"
#include "app/camera/QVOrientationBehavior.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"

namespace {

// A motion sensor that tests drive by hand.
class ScriptedMotionManager : public pf::MotionManager {
public:
    // Availability is what the behaviour needs to start measuring; delivery and the active state
    // are left to the base class.
    bool isDeviceMotionAvailable() const override { return true; }
};

class ScriptedMotionModule : public pf::InjectorModule {
public:
    void configure() override {
        bindBlock<pf::MotionManager>([](pf::Injector&) { return std::make_shared<ScriptedMotionManager>(); });
    }
};

class RecordingOrientationDelegate : public QVOrientationBehaviorDelegate {
public:
    // The behaviour is a plain, non-owning pointer, so it has to outlive the calls to this
    // delegate. Without one, the reports are still recorded but the stored values are not.
    explicit RecordingOrientationDelegate(QVOrientationBehavior* behavior = nullptr) : behavior(behavior) {}
    void didChangeOrientationTo(QVDeviceOrientation orientation) override {
        reported.push_back(orientation);
        // Asks the behaviour from inside its own callback, which shows whether the new value is
        // stored before or after the delegate hears of it.
        if (behavior) storedDuringCall.push_back(behavior->currentOrientation());
    }
    QVOrientationBehavior* behavior;
    std::vector<QVDeviceOrientation> reported;
    std::vector<QVDeviceOrientation> storedDuringCall;
};

// Log lines of the whole run; a test clears them before it looks.
class CameraLogLines : public MVLoggerTarget {
public:
    // The static local registers the target once, on first use. Lines logged before that first
    // call are not caught.
    static CameraLogLines& shared() {
        static const std::shared_ptr<CameraLogLines> target = [] {
            auto made = std::make_shared<CameraLogLines>();
            MVLogger::sharedLogger().registerTarget(made);
            return made;
        }();
        return *target;
    }
    void outputString(const std::string& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        // Hands over the lines and leaves an empty list under one lock, so no line written
        // meanwhile is lost or returned twice.
        return std::exchange(lines, {});
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

pf::DeviceMotion gravity(double x, double y, double z) {
    pf::DeviceMotion motion;
    motion.gravity = {x, y, z};
    return motion;
}

class InjectorScope {
public:
    // The current injector is saved in the initialiser list, before the body replaces it; the
    // destructor could not restore it otherwise.
    explicit InjectorScope(std::vector<std::shared_ptr<pf::InjectorModule>> modules)
        : previous_(pf::Injector::defaultInjector()) {
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(modules));
    }
    ~InjectorScope() { pf::Injector::setDefaultInjector(previous_); }

private:
    std::shared_ptr<pf::Injector> previous_;
};

}  // namespace

TEST(QVOrientationBehaviorTest, GravityBandsMatchTheAtan2Table) {
    struct Case {
        double x, y, z;
        QVDeviceOrientation expected;
    };
    const Case cases[] = {
        {0, -1, 0, 1},                              // upright
        {-1, 0, 0, 3},                              // landscape left
        {0, 1, 0, 2},                               // upside down
        {1, 0, 0, 4},                               // landscape right
        {-0.0, -1, 0, 1},                           // atan2(-0, -1) = -pi
        {0.0, -1, 0, 1},                            // atan2(+0, -1) = +pi
        {-1, 1, 0, 2},                              // exactly -pi/4 belongs to the band above
        {1, 1, 0, 4},                               // exactly pi/4
        {-1, -1, 0, 3},                             // exactly -3pi/4
        {1, -1, 0, 1},                              // exactly 3pi/4
        {-0.70, -0.72, 0, 1},                       // just below -3pi/4
        {0.05, 0.04, -1, 0},                        // nearly flat, face up
        {0.05, 0.04, 1, 0},                         // nearly flat, face down
        {0.05, 0.06, -1, 2},                        // |x| + |y| = 0.11: not flat
    };
    for (const Case& c : cases) {
        // With x as the first argument the angle is measured from the positive y axis: landscape
        // left (-1, 0) gives -pi/2, and upright (0, -1) lies on the seam between -pi and +pi. That
        // is why 1 appears at both ends of the bands below.
        const double angle = std::atan2(c.x, c.y);
        // The independent reading of the bands.
        QVDeviceOrientation reference = 0;
        // Flatness is relative to z: 0.05 + 0.04 = 0.09 is below 0.1 and leaves 0, while 0.05 +
        // 0.06 = 0.11 goes on to the bands.
        if (std::fabs(c.x) + std::fabs(c.y) >= 0.1 * std::fabs(c.z)) {
            const double q = std::numbers::pi / 4;
            // The strict comparisons give an exact edge to the band above it: (-1, -1) is -3pi/4,
            // not below it, and so falls to 3, whereas (-0.70, -0.72) is about -2.370, below
            // -2.356, and gives 1.
            reference = angle < -3 * q ? 1 : angle < -q ? 3 : angle < q ? 2 : angle < 3 * q ? 4 : 1;
        }
        // The table is checked against the formula first, so a wrong row can be told from a wrong
        // behaviour.
        EXPECT_EQ(reference, c.expected) << c.x << ", " << c.y << ", " << c.z;
        EXPECT_EQ(QVOrientationBehavior::deviceOrientationFromMotion(gravity(c.x, c.y, c.z)), c.expected)
            << "gravity (" << c.x << ", " << c.y << ", " << c.z << "), angle " << angle;
    }
}

TEST(QVOrientationBehaviorTest, DelegateHearsChangesBeforeTheyAreStoredAndNeverUnknown) {
    auto behavior = QVOrientationBehavior::make();
    auto delegate = std::make_shared<RecordingOrientationDelegate>(behavior.get());
    behavior->setDelegate(delegate);
    EXPECT_EQ(behavior->currentOrientation(), 0);

    // The first 0 and the second 3 repeat the current value and are silent. The 0 after 3 is not
    // even stored: when 1 is reported, the behaviour still holds 3.
    behavior->setCurrentOrientation(0);
    behavior->setCurrentOrientation(3);
    behavior->setCurrentOrientation(3);
    behavior->setCurrentOrientation(0);
    behavior->setCurrentOrientation(1);

    EXPECT_EQ(delegate->reported, (std::vector<QVDeviceOrientation>{3, 1}));
    EXPECT_EQ(delegate->storedDuringCall, (std::vector<QVDeviceOrientation>{0, 3}));
    EXPECT_EQ(behavior->currentOrientation(), 1);
}

TEST(QVOrientationBehaviorTest, DesktopHasNoMotionSoNothingStarts) {
    // With no modules nothing is bound to the scripted manager, so the behaviour gets the
    // platform's own.
    InjectorScope injector({});
    auto behavior = QVOrientationBehavior::make();
    auto delegate = std::make_shared<RecordingOrientationDelegate>();
    behavior->setDelegate(delegate);
    behavior->setRefreshInterval(1.0);
    behavior->startMeasuringOrientation();
    EXPECT_FALSE(behavior->manager()->isDeviceMotionAvailable());
    EXPECT_FALSE(behavior->manager()->isDeviceMotionActive());
    behavior->manager()->deliverDeviceMotion(gravity(-1, 0, 0));
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(delegate->reported.empty());
    EXPECT_EQ(behavior->currentOrientation(), 0);
}

TEST(QVOrientationBehaviorTest, ScriptedSamplesArriveOnTheMainQueueAndSurviveARestart) {
    InjectorScope injector({std::make_shared<ScriptedMotionModule>()});
    auto behavior = QVOrientationBehavior::make();
    auto delegate = std::make_shared<RecordingOrientationDelegate>();
    behavior->setDelegate(delegate);
    behavior->setRefreshInterval(1.0);
    behavior->startMeasuringOrientation();
    // The same manager is used through the stop and the restart below; unlike the location
    // behaviour, this one keeps its manager when it stops.
    auto& manager = behavior->manager();
    ASSERT_TRUE(manager->isDeviceMotionActive());
    EXPECT_DOUBLE_EQ(manager->deviceMotionUpdateInterval(), 1.0);

    manager->deliverDeviceMotion(gravity(-1, 0, 0));
    EXPECT_TRUE(delegate->reported.empty()) << "samples wait for the main queue";
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(delegate->reported, (std::vector<QVDeviceOrientation>{3}));

    // A failed sample is logged and changes nothing.
    CameraLogLines::shared().take();
    // The take above matters twice: it clears older lines, and it makes sure the target is
    // registered before the error is logged.
    manager->deliverDeviceMotionError(pf::Error("CMErrorDomain", 102, "Motion failed"));
    pf::RunLoop::main()->runUntilIdle();
    const std::vector<std::string> lines = CameraLogLines::shared().take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[ERROR]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Error getting device motion:"), std::string::npos);
    EXPECT_NE(lines[0].find("Motion failed"), std::string::npos);
    EXPECT_EQ(behavior->currentOrientation(), 3);

    // Samples queued before a stop are dropped; the orientation survives the stop and a restart
    // reports only a different one.
    manager->deliverDeviceMotion(gravity(0, 1, 0));
    behavior->stopMeasuringOrientation();
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(behavior->currentOrientation(), 3);
    behavior->startMeasuringOrientation();
    // About -1.47 radians, inside the landscape left band, so it matches the stored 3 and stays
    // silent. The next sample gives 4, the only new report; the upside-down 2 queued before the
    // stop is missing from the list.
    manager->deliverDeviceMotion(gravity(-1, 0.1, 0));
    manager->deliverDeviceMotion(gravity(1, 0, 0));
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(delegate->reported, (std::vector<QVDeviceOrientation>{3, 4}));
}

TEST(QVOrientationBehaviorTest, SamplesAfterTheBehaviourWentDoNothing) {
    InjectorScope injector({std::make_shared<ScriptedMotionModule>()});
    auto behavior = QVOrientationBehavior::make();
    auto delegate = std::make_shared<RecordingOrientationDelegate>();
    behavior->setDelegate(delegate);
    behavior->startMeasuringOrientation();
    // A copy of the pointer keeps the manager alive when the behaviour goes.
    auto manager = behavior->manager();
    manager->deliverDeviceMotion(gravity(-1, 0, 0));
    // The sample is already queued at this point, so its handler runs after the behaviour is
    // destroyed and must cope with that.
    behavior.reset();
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(delegate->reported.empty());
}
