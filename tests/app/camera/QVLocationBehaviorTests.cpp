/*
 * Drives QVLocationBehavior against the shared, process-wide location source and checks the texts
 * that camera images get for make and model. A LocationSourceScope sets the source's status and
 * readings, the behaviour starts and makes a manager, and the readings reach the behaviour while
 * the main run loop runs, so the tests turn the loop before they look. The scope has to stand
 * before the start, as the behaviour takes its access and first readings from that source. The
 * camera make tests share no state with the location tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "MVKit/MVDeviceHardware.h"
#include "app/camera/QVCameraMake.h"
#include "app/camera/QVLocationBehavior.h"
#include "platform/foundation/RunLoop.h"

namespace {

using Status = pf::LocationAuthorizationStatus;

// Puts the shared location source in a known state for one test and resets it afterwards.
class LocationSourceScope {
public:
    // The reset comes first, since it would otherwise wipe the three settings made after it. An
    // absent location or heading stands for a source with no such reading to give.
    LocationSourceScope(Status status, std::optional<pf::Location> location, std::optional<pf::Heading> heading) {
        pf::LocationSource& source = pf::LocationSource::shared();
        source.reset();
        source.setAuthorizationStatus(status);
        source.setLocation(location);
        source.setHeading(heading);
    }
    // Runs what is still queued on the main loop before the reset, so that work a test left behind
    // does not run in the middle of the next one.
    ~LocationSourceScope() {
        pf::RunLoop::main()->runUntilIdle();
        pf::LocationSource::shared().reset();
    }
};

// The accuracy is the same in every fix, so tests tell fixes apart by their coordinates alone.
pf::Location fix(double latitude, double longitude) {
    pf::Location location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.horizontalAccuracy = 5;
    return location;
}

// True and magnetic heading get the same number; the tests read back the true one.
pf::Heading heading(double degrees) {
    pf::Heading h;
    h.trueHeading = degrees;
    h.magneticHeading = degrees;
    return h;
}

}  // namespace

TEST(QVLocationBehaviorTest, StartAsksForAccessConfiguresTheManagerAndKeepsTheNewestReadings) {
    LocationSourceScope scope(Status::NotDetermined, fix(46.05, 14.5), heading(90));
    auto behavior = QVLocationBehavior::make();
    behavior->startMeasuringLocation();
    // Holding the manager here keeps it alive after the behaviour lets go of it, so its updating
    // flags can still be read after the stop.
    auto manager = behavior->manager();
    ASSERT_TRUE(manager);
    // The source began as NotDetermined, so the start has to ask, and exactly once. The platform
    // layer answers the request itself: the status is already AuthorizedWhenInUse on the next
    // line.
    EXPECT_EQ(manager->authorizationRequestCount(), 1u);
    EXPECT_EQ(pf::LocationManager::authorizationStatus(), Status::AuthorizedWhenInUse);
    EXPECT_EQ(manager->desiredAccuracy(), pf::LocationManager::AccuracyBest);
    EXPECT_EQ(manager->distanceFilter(), pf::LocationManager::DistanceFilterNone);
    EXPECT_EQ(manager->headingFilter(), pf::LocationManager::HeadingFilterNone);
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_TRUE(manager->isUpdatingHeading());

    // Both readings are optional and arrive through the run loop; the wait for both is what allows
    // them to be dereferenced below.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->location() && behavior->heading(); }));
    EXPECT_DOUBLE_EQ(behavior->location()->latitude, 46.05);
    EXPECT_DOUBLE_EQ(behavior->heading()->trueHeading, 90);

    pf::LocationSource::shared().setLocation(fix(-33.9, 18.4));
    pf::LocationSource::shared().setHeading(heading(270.5));
    // This wait watches the latitude alone, which turns from 46.05 to -33.9. The heading was set
    // after it, so the loop is then run until idle to let 270.5 arrive as well.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->location()->latitude < 0; }));
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_DOUBLE_EQ(behavior->location()->longitude, 18.4);
    EXPECT_DOUBLE_EQ(behavior->heading()->trueHeading, 270.5);

    // Stopping drops the manager and keeps the readings; later readings do not reach it.
    behavior->stopMeasuringLocation();
    EXPECT_FALSE(behavior->manager());
    EXPECT_FALSE(manager->isUpdatingLocation());
    EXPECT_FALSE(manager->isUpdatingHeading());
    // Had this fix still reached the behaviour, the latitude would read 1 instead of -33.9.
    pf::LocationSource::shared().setLocation(fix(1, 2));
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_DOUBLE_EQ(behavior->location()->latitude, -33.9);

    // A second start makes a new manager.
    behavior->startMeasuringLocation();
    ASSERT_TRUE(behavior->manager());
    // The first manager is still held by the test, so the new one cannot have been given its
    // address and differing pointers do mean a new object.
    EXPECT_NE(behavior->manager(), manager);
    behavior->stopMeasuringLocation();
}

TEST(QVLocationBehaviorTest, RefusedAccessStartsNothingAndKeepsTheLastReadings) {
    for (Status refused : {Status::Restricted, Status::Denied}) {
        // A fresh scope and behaviour for each refused status: the first start must be allowed, so
        // that there are readings to keep when the second one is refused.
        LocationSourceScope scope(Status::AuthorizedWhenInUse, fix(10, 20), heading(45));
        auto behavior = QVLocationBehavior::make();
        behavior->startMeasuringLocation();
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->location() && behavior->heading(); }));
        behavior->stopMeasuringLocation();

        pf::LocationSource::shared().setAuthorizationStatus(refused);
        // A position the refused behaviour must not pick up: latitude 10 has to stay, not become
        // 30.
        pf::LocationSource::shared().setLocation(fix(30, 40));
        behavior->startMeasuringLocation();
        pf::RunLoop::main()->runUntilIdle();
        EXPECT_FALSE(behavior->manager()) << static_cast<int>(refused);
        EXPECT_DOUBLE_EQ(behavior->location()->latitude, 10);
        EXPECT_DOUBLE_EQ(behavior->heading()->trueHeading, 45);
        behavior->stopMeasuringLocation();  // without a manager: nothing
        EXPECT_TRUE(behavior->location());
    }
}

TEST(QVLocationBehaviorTest, NoConfiguredPositionMeansNoFix) {
    LocationSourceScope scope(Status::AuthorizedWhenInUse, std::nullopt, std::nullopt);
    auto behavior = QVLocationBehavior::make();
    behavior->startMeasuringLocation();
    // Access alone decides whether a manager is made; that the source has no position shows only
    // in the readings staying empty.
    ASSERT_TRUE(behavior->manager());
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(behavior->location());
    EXPECT_FALSE(behavior->heading());
    behavior->stopMeasuringLocation();
}

TEST(QVLocationBehaviorTest, AccessWithdrawnWhileRunningDeliversNoMore) {
    LocationSourceScope scope(Status::AuthorizedWhenInUse, std::nullopt, std::nullopt);
    auto behavior = QVLocationBehavior::make();
    behavior->startMeasuringLocation();
    // Access goes before the fix is set, so the fix is offered to a manager that is running but no
    // longer allowed to deliver.
    pf::LocationSource::shared().setAuthorizationStatus(Status::Denied);
    pf::LocationSource::shared().setLocation(fix(5, 6));
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(behavior->location());
    behavior->stopMeasuringLocation();
}

TEST(QVCameraMakeTest, ModelTextOfEveryDeviceKind) {
    // Several kinds share one text: each iPod generation is "iPod touch", and the first, third and
    // fourth iPad are plain "iPad". Apple TVs, simulators and unknown kinds have an empty text.
    const std::pair<unsigned, const char*> named[] = {
        {UIDeviceKindIPhone1, "iPhone"},         {UIDeviceKindIPhone3G, "iPhone 3G"},
        {UIDeviceKindIPhone3GS, "iPhone 3GS"},   {UIDeviceKindIPhone4, "iPhone 4"},
        {UIDeviceKindIPhone4S, "iPhone 4S"},     {UIDeviceKindIPhone5, "iPhone 5"},
        {UIDeviceKindIPhone5C, "iPhone 5c"},     {UIDeviceKindIPhone5S, "iPhone 5s"},
        {UIDeviceKindIPhone6, "iPhone 6"},       {UIDeviceKindIPhone6Plus, "iPhone 6 Plus"},
        {UIDeviceKindIPhone6S, "iPhone 6s"},     {UIDeviceKindIPhone6SPlus, "iPhone 6s Plus"},
        {UIDeviceKindIPhoneSE, "iPhone SE"},     {UIDeviceKindIPhone7, "iPhone 7"},
        {UIDeviceKindIPhone7Plus, "iPhone 7s"},  {UIDeviceKindIPod1G, "iPod touch"},
        {UIDeviceKindIPod2G, "iPod touch"},      {UIDeviceKindIPod3G, "iPod touch"},
        {UIDeviceKindIPod4G, "iPod touch"},      {UIDeviceKindIPod5G, "iPod touch"},
        {UIDeviceKindIPod6G, "iPod touch"},      {UIDeviceKindIPad1G, "iPad"},
        {UIDeviceKindIPad2G, "iPad 2"},          {UIDeviceKindIPad3G, "iPad"},
        {UIDeviceKindIPad4G, "iPad"},            {UIDeviceKindIPadAir1G, "iPad Air"},
        {UIDeviceKindIPadAir2G, "iPad Air 2"},   {UIDeviceKindIPadPro, "iPad Pro"},
        {UIDeviceKindIPadMini1G, "iPad mini"},   {UIDeviceKindIPadMini2G, "iPad mini 2"},
        {UIDeviceKindIPadMini3G, "iPad mini 3"}, {UIDeviceKindIPadMini4G, "iPad mini 4"},
        {UIDeviceKindAppleTV2, ""},              {UIDeviceKindAppleTV3, ""},
        {UIDeviceKindSimulatorIPhone, ""},       {UIDeviceKindSimulatorIPad, ""},
        {UIDeviceKindUnknownIPhone, ""},         {UIDeviceKindUnknownIPod, ""},
        {UIDeviceKindUnknownIPad, ""},           {UIDeviceKindUnknownAppleTV, ""},
        {UIDeviceKindUnknownDevice, ""},
    };
    ASSERT_EQ(std::size(named), 41u) << "every kind of the kit";
    for (const auto& [kind, text] : named) {
        // The kind's name is looked up for the failure message, which gtest builds only when the
        // comparison fails.
        EXPECT_EQ(qv_cameraModelForDeviceKind(kind), text) << MVLoadDeviceTables().name.at(UIDeviceKind(kind));
        EXPECT_EQ(qv_cameraMake(), "Apple");
    }
    // The function takes a plain number, so it is also asked for 41, the count of the rows above,
    // and must answer with an empty text.
    EXPECT_EQ(qv_cameraModelForDeviceKind(41), "");
}

TEST(QVCameraMakeTest, ThisComputersCameraIsAnUnknownKindWithAnEmptyModel) {
    // Whatever phone the device profile describes for the layouts.
    auto device = pf::Device::currentDevice();
    ASSERT_TRUE(device);
    // The layout profile does map to a named phone, which shows that the empty model on the next
    // line does not come from the profile lacking a name.
    EXPECT_NE(qv_cameraModelForDeviceKind(mv_deviceKind(*device)), "") << "the default profile is a phone";
    EXPECT_EQ(qv_cameraModel(), "");
    EXPECT_EQ(qv_cameraMake(), "Apple");
}
