#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/screen/QVMainViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Application.h"
#include "tests/MVKit/CapturingLogTarget.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVDamagedFeatureFileTests_ {

// A feature's shipped file edited by hand or cut short: asking for the feature opens no screen,
// says why in the log naming the screen and the file, and leaves the main screen working with its
// own module back in the injector. Another feature still opens.
TEST(QVDamagedFeatureFileTest, AFeatureWhoseFileCannotBeReadOpensNoScreen) {
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    const pf::DeviceProfile savedProfile = *pf::DeviceProfile::current();
    const auto previousInjector = pf::Injector::defaultInjector();
    qvtest::TemporaryDirectory home{"quarvel-damaged-feature"};
    qvtest::TemporaryDirectory bundle{"quarvel-bundle"};
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path()))
        if (entry.path().filename() != "QVClarityFeatureModel.plist")
            std::filesystem::create_symlink(entry.path(), bundle.path() / entry.path().filename());
    std::string shipped;
    {
        std::ifstream in(pf::Bundle::main().path() / "QVClarityFeatureModel.plist");
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(shipped.size(), 200u);
    std::ofstream(bundle.path() / "QVClarityFeatureModel.plist") << shipped.substr(0, shipped.size() / 2);
    pf::AppFolders::setRootOverride(home.path());
    pf::Bundle::setMainPathOverride(bundle.path());
    pf::DeviceProfile::setCurrent(qvtest::uprightPhoneProfile());

    auto delegate = std::make_shared<QVAppDelegate>();
    ASSERT_TRUE(delegate->applicationDidFinishLaunching().ok());
    auto main = QVHeadlessRun::mainScreen(*delegate);
    ASSERT_TRUE(main);
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());
    auto& log = CapturingLogTarget::shared();
    pf::Status opened;
    EXPECT_NO_THROW(opened = QVHeadlessRun::openFeature(*delegate, "Clarity", 1));
    EXPECT_FALSE(opened.ok());
    EXPECT_FALSE(main->featureViewController());
    EXPECT_TRUE(main->areModulesInInjector());
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    bool said = false;
    for (const auto& line : log.lines())
        said = said || (line.find("The feature screen QVClarityViewController cannot open") != std::string::npos &&
                        line.find("QVClarityFeatureModel.plist") != std::string::npos);
    EXPECT_TRUE(said) << "the error names the screen and the file";
    EXPECT_TRUE(QVHeadlessRun::openFeature(*delegate, "Target", 30).ok()) << "another feature still opens";

    qvtest::endApplicationRun(delegate);
    pf::Injector::setDefaultInjector(previousInjector);
    MVGLContext::setCurrentContext(nullptr);
    pf::Bundle::setMainPathOverride(std::nullopt);
    pf::AppFolders::setRootOverride(std::nullopt);
    pf::DeviceProfile::setCurrent(savedProfile);
}

}  // namespace QVDamagedFeatureFileTests_
}  // namespace
