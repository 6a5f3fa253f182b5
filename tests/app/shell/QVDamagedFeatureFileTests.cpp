#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/screen/QVMainViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Application.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/InstrumentedWalks.h"
#include "tests/support/ProgramPaths.h"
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
    const std::vector<std::string> lines = log.lines();
    bool said = false;
    for (const auto& line : lines)
        said = said || (line.find("A tool cannot open") != std::string::npos &&
                        line.find("QVClarityFeatureModel.plist") != std::string::npos);
    EXPECT_TRUE(said) << "the error names the file";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("A tool cannot open") != std::string::npos; }),
              1)
        << "said once";
    // The user who asked for the tool is told why it does not open, naming the file; the alert's
    // button takes it down.
    auto root = delegate->rootViewController();
    std::shared_ptr<QVAlertViewController> alert;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            alert = std::dynamic_pointer_cast<QVAlertViewController>(root->presentedViewController());
            return alert && !alert->isBeingPresented();
        },
        30))
        << "no alert says why the tool does not open";
    EXPECT_EQ(alert->model()->key(), "tool not opened");
    EXPECT_NE(alert->model()->message().find("QVClarityFeatureModel.plist"), std::string::npos)
        << alert->model()->message();
    alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !root->presentedViewController(); }, 30))
        << "the alert's button takes it down";
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents()) << "the failed opening holds no touches back";
    EXPECT_TRUE(QVHeadlessRun::openFeature(*delegate, "Target", 30).ok()) << "another feature still opens";

    qvtest::endApplicationRun(delegate);
    pf::Injector::setDefaultInjector(previousInjector);
    MVGLContext::setCurrentContext(nullptr);
    pf::Bundle::setMainPathOverride(std::nullopt);
    pf::AppFolders::setRootOverride(std::nullopt);
    pf::DeviceProfile::setCurrent(savedProfile);
}


// Every file shipped with the application that is read at launch or when a screen opens, damaged
// in turn in a copy of the resources (cut in half; a string table also left with an open quote, as
// half of one can end on a whole line): the program that reads it (at launch, or opening the screen
// that needs it) ends on its own without waiting for a screen that never comes, says which file it
// could not read, and nothing of it reads as an assertion or an internal error. The files in
// folders count too: the tutorials' catalogue and the string tables.
TEST(QVDamagedFeatureFileTest, EveryShippedFileDamagedInTurnIsSaidAndTheProgramRunsOn) {
    const std::filesystem::path resources = qvtest::sourceDir() / "resources";
    // What opens the screen that reads a file, beyond the launch.
    const std::map<std::string, std::string> opening = {
        {"IntroPresentation.json", "--intro"},
        {"QVSharers.json", "--share"},
        {"PrintProducts.json", "--share"},
        {"QVBrushOverlayDefaultModel.json", "--feature Adjust"},
        {"QVFeatureMaskCategory.plist", "--feature Adjust"},
        {"QVDoodleBrushOverlayDefaultModel.json", "--feature Doodle"},
        {"QVEffectsBrushOverlayDefaultModel.json", "--feature Effects"},
        {"QVColorPickerSystemColors.json", "--feature Doodle"},
        {"QVPatternModels.json", "--feature Frame"},
        {"QVFeedback.json", "--menu QVMenuTop"},
        {"QVStoreProductPage.json", "--menu QVMenuTop"},
        {"QVTutorialRedirection.json", "--menu QVMenuTop"},
        {"tutorials-en.json", "--menu Tutorials"},
        {"LocalizableFeatures.strings", "--feature Adjust"},
        {"LocalizableHelp.strings", "--feature Clarity --help-drawer"},
        {"LocalizableMenus.strings", "--menu QVMenuTop"},
    };
    // Read only when a person taps a tutorial's store button, which no option of the program
    // reaches; QVTutorialScreensTest reads it damaged.
    const std::set<std::string> unreached = {"StorePages/opaltone-2.json"};
    struct Run {
        std::string file, arguments, output;
        int status = 0;
    };
    std::vector<Run> runs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = entry.path().lexically_relative(resources).generic_string();
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (extension != ".json" && extension != ".plist" && extension != ".strings") continue;
        if (unreached.count(relative)) continue;
        const std::string stem = entry.path().stem().string();
        std::string arguments;
        if (auto found = opening.find(name); found != opening.end())
            arguments = found->second;
        else if (stem.rfind("Help", 0) == 0)
            arguments = "--feature " + stem.substr(4) + " --help-drawer";
        else if (stem.size() > 15 && stem.rfind("QV", 0) == 0 && stem.find("FeatureModel") == stem.size() - 12)
            arguments = "--feature " + stem.substr(2, stem.size() - 14);
        else if (stem.rfind("QVMenu", 0) == 0)
            arguments = "--menu " + stem;
        runs.push_back(Run{relative, arguments, {}, 0});
    }
    ASSERT_GT(runs.size(), 70u) << "the shipped files are not where they were";
    // The help pages (Help<feature>.json) and the features' models (QV<feature>FeatureModel.plist)
    // are two families of files each read by one reader, the help drawer's and the feature
    // screen's. Under the sanitizers a fixed part of each family is damaged: in name order every
    // fourth help page from the first and every fourth model from the third, so that the two parts
    // name different features. Every other file is damaged in every run, and the release run
    // damages every file.
    if (!qvtest::walksEveryInput()) {
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.file < b.file; });
        const auto family = [](const std::string& file) {
            const std::string stem = std::filesystem::path(file).stem().string();
            if (file.find('/') != std::string::npos) return 0;
            if (stem.rfind("Help", 0) == 0 && std::filesystem::path(file).extension() == ".json") return 1;
            if (stem.rfind("QV", 0) == 0 && stem.size() > 14 && stem.find("FeatureModel") == stem.size() - 12) return 2;
            return 0;
        };
        std::size_t place[3] = {0, 0, 0};
        std::vector<Run> part;
        for (auto& run : runs) {
            const int kind = family(run.file);
            const std::size_t at = place[kind]++;
            if (kind == 0 || (kind == 1 && at % 4 == 0) || (kind == 2 && at % 4 == 2)) part.push_back(std::move(run));
        }
        runs = std::move(part);
    }

    qvtest::TemporaryDirectory home{"quarvel-damaged-shipped"};
    const auto runOne = [&](Run& run) {
        std::string folderName = run.file;
        std::replace(folderName.begin(), folderName.end(), '/', '_');
        const std::filesystem::path folder = home.path() / folderName;
        const std::filesystem::path bundle = folder / "resources";
        // The copy links everything but the folders on the damaged file's way down, which are made
        // anew, each linking its other entries.
        const std::filesystem::path damaged(run.file);
        std::filesystem::path from = resources, to = bundle;
        for (auto step = damaged.begin(); step != damaged.end(); ++step) {
            std::filesystem::create_directories(to);
            for (const auto& entry : std::filesystem::directory_iterator(from))
                if (entry.path().filename() != *step)
                    std::filesystem::create_symlink(entry.path(), to / entry.path().filename());
            from /= *step;
            to /= *step;
        }
        std::string shipped;
        {
            std::ifstream in(resources / run.file, std::ios::binary);
            shipped.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::ofstream(bundle / run.file, std::ios::binary)
            << shipped.substr(0, shipped.size() / 2) << (damaged.extension() == ".strings" ? "\"" : "");
        const std::string command = "QUARVEL_RESOURCES='" + bundle.string() + "' QUARVEL_ROOT='" +
                                    (folder / "root").string() + "' timeout -s KILL 240 '" + qvtest::quarvelExecutable() +
                                    "' --screenshot '" + (folder / "shot.png").string() + "' " + run.arguments +
                                    " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            run.status = -1;
            return;
        }
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
        run.status = pclose(pipe);
    };
    // Three programs at a time.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < runs.size();) runOne(runs[k]);
        });
    for (auto& worker : workers) worker.join();

    for (const auto& run : runs) {
        SCOPED_TRACE(run.file + " " + run.arguments);
        ASSERT_NE(run.status, -1);
        EXPECT_TRUE(WIFEXITED(run.status)) << "stopped by a signal\n" << run.output;
        // A screen waited for that never comes is said by the program when its wait runs out; the
        // kill's bound above is far beyond that wait, so that a loaded machine never trips it.
        EXPECT_EQ(run.output.find("did not come up within"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ssertion"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::filesystem::path(run.file).filename().string()), std::string::npos)
            << "the damaged file is not named\n"
            << run.output;
    }
}

}  // namespace QVDamagedFeatureFileTests_
}  // namespace
