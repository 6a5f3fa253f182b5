#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/view/MVView.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/animated/QVAnimatedSessionPreviewViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/widgets/PageControl.h"
#include "tests/app/shell/DamagedShippedFilesSupport.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/InstrumentedWalks.h"
#include "tests/support/ProgramPaths.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"
#include "tests/support/TouchTestSupport.h"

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

using qvtest::Damage;
using qvtest::damageName;
using qvtest::makeDamagedBundle;
using qvtest::namedByItsReader;
using qvtest::isMedia;
using qvtest::tapRoads;

// Every file shipped with the application, of every kind (models, tables, pictures, drawings,
// clips), damaged in each of three ways (cut in half, emptied, removed): the program that reads it
// (at launch, or opening the screen that needs it) runs on and ends on its own without waiting for
// a screen that never comes, nothing of it reads as an assertion or an internal error, and the
// file's reader names it.
//
// A model or a table can keep its screen from opening, and so hide what that screen reads: each is
// damaged alone, one program per file and damage. A picture, drawing or clip does not: every reader
// does without it, so the pictures, drawings and clips are damaged all at once, one bundle per
// damage, and every screen is opened over that bundle; each file must be named by a reader on one
// of them (the demo photos, without which no screen opens, have a bundle of their own). Files read
// only on a tap inside a screen are reached through that tap by QVDamagedShippedFileTapTest.
TEST(QVDamagedFeatureFileTest, EveryShippedFileDamagedInTurnIsSaidAndTheProgramRunsOn) {
    const std::filesystem::path resources = qvtest::sourceDir() / "resources";
    // What opens the screen that reads a model or a table, beyond the launch.
    const std::map<std::string, std::string> opening = {
        {"IntroPresentation.json", "--intro"},
        {"QVSharers.json", "--share"},
        {"QVFeatureMaskCategory.plist", "--feature Adjust"},
        {"QVColorPickerSystemColors.json", "--feature Doodle"},
        {"QVPatternModels.json", "--feature Frame"},
        {"QVStoreProductPage.json", "--menu QVMenuTop"},
        {"tutorials-en.json", "--menu Tutorials"},
        {"LocalizableFeatures.strings", "--feature Adjust"},
        {"LocalizableHelp.strings", "--feature Clarity --help-drawer"},
        {"LocalizableMenus.strings", "--menu QVMenuTop"},
        // Every tutorial's screen reads it, for the one tutorial it redirects from; a tutorial
        // opens from its link.
        {"QVTutorialRedirection.json", "--open-url https://edit.quarvel.com/tutorials/clarity#1"},
    };
    // Read only on a tap inside a screen: QVDamagedShippedFileTapTest takes that tap.
    std::set<std::string> readOnATap;
    for (const auto& road : tapRoads(resources)) readOnATap.insert(road.files.begin(), road.files.end());
    // Pictures and clips read only on a tap that no road of this file takes yet, with that tap,
    // and pictures that no shipped screen draws, with the reason. They are damaged in the bundles
    // of pictures over every screen all the same (the program runs on, says no assertion), but no
    // screen opened by itself reads them.
    const std::vector<std::pair<std::string, std::string>> notWalked = {
        // A top-level category's picture is drawn by no view: the category bar's buttons show the
        // categories' titles, a section header draws only the sections of a bar of several
        // collections, and a cell only a collection inside a category.
        {"PaintingCanvas.png", "the picture of a Painting category, which no screen draws"},
        {"PaintingLight.png", "the picture of a Painting category, which no screen draws"},
        {"PaintingPresets.png", "the picture of a Painting category, which no screen draws"},
        {"PaintingStyle.png", "the picture of a Painting category, which no screen draws"},
        {"PaintingTone.png", "the picture of a Painting category, which no screen draws"},
        {"QuarvelMenuSelectedArrow.png",
         "the arrow of a menu row whose \"arrowMode\" marks its selection, which no shipped menu file gives a row"},
    };
    const auto walked = [&](const std::string& file) {
        for (const auto& [part, tap] : notWalked)
            if (file.find(part) != std::string::npos) return false;
        return true;
    };
    // Read only for a tutorial that redirects to another application's store page, which the
    // shipped catalogue does not hold: QVTutorialScreensTest reads them damaged with a catalogue
    // that has it.
    const std::set<std::string> noShippedRoad = {"StorePages/opaltone-2.json", "Opaltone2AppIcon.png"};
    std::vector<std::string> features;
    for (const auto& entry : std::filesystem::directory_iterator(resources)) {
        const std::string stem = entry.path().stem().string();
        if (stem.size() > 14 && stem.rfind("QV", 0) == 0 && stem.find("FeatureModel") == stem.size() - 12)
            features.push_back(stem.substr(2, stem.size() - 14));
    }
    std::sort(features.begin(), features.end());
    ASSERT_GT(features.size(), 20u) << "the shipped files are not where they were";
    // Every screen the program opens by itself: over a bundle of damaged pictures each is opened
    // in turn. A feature's screen is opened with its help drawer pulled down, which reads the
    // help page's pictures.
    std::vector<std::string> screens = {"", "--share", "--menu QVMenuTop", "--menu Tutorials", "--intro"};
    for (const char* tutorial : {"clarity", "help", "menu"})
        screens.push_back(std::string("--open-url https://edit.quarvel.com/tutorials/") + tutorial + "#1");
    for (const auto& feature : features) screens.push_back("--feature " + feature + " --help-drawer");
    for (const auto& entry : std::filesystem::directory_iterator(resources)) {
        const std::string stem = entry.path().stem().string();
        if (stem.rfind("QVMenu", 0) == 0 && stem != "QVMenuTop") screens.push_back("--menu " + stem);
    }

    struct Run {
        std::vector<std::string> files;  // damaged together
        Damage damage = Damage::Cut;
        std::string arguments, output;
        int status = 0;
    };
    std::vector<Run> runs;
    std::vector<std::string> media, demoPhotos, models;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources)) {
        if (!entry.is_regular_file() || !entry.path().has_extension()) continue;  // the READMEs
        const std::string relative = entry.path().lexically_relative(resources).generic_string();
        if ((readOnATap.count(relative) && !isMedia(entry.path())) || noShippedRoad.count(relative)) continue;
        if (entry.path().filename().string().rfind("DemoPhoto", 0) == 0)
            demoPhotos.push_back(relative);
        else if (isMedia(entry.path()))
            media.push_back(relative);
        else
            models.push_back(relative);
    }
    std::sort(models.begin(), models.end());
    ASSERT_GT(models.size(), 70u) << "the shipped files are not where they were";
    ASSERT_GT(media.size(), 150u) << "the shipped files are not where they were";
    ASSERT_EQ(demoPhotos.size(), 3u);

    const Damage damages[] = {Damage::Cut, Damage::Emptied, Damage::Removed};
    // Under the sanitizers a fixed part: the models and tables cut as in every run, and of the two
    // other damages every fourth file in name order (from the second for emptied, from the fourth
    // for removed); the bundles of pictures over the screens at even places when cut, at odd
    // places when emptied, and at every third when removed. Every screen and every damage is
    // walked; the release run takes every file and every screen for each damage.
    const bool everything = qvtest::walksEveryInput();
    for (const Damage damage : damages) {
        for (std::size_t k = 0; k < models.size(); ++k) {
            if (!everything && damage == Damage::Emptied && k % 4 != 1) continue;
            if (!everything && damage == Damage::Removed && k % 4 != 3) continue;
            const std::string& file = models[k];
            const std::string name = std::filesystem::path(file).filename().string();
            const std::string stem = std::filesystem::path(file).stem().string();
            std::string arguments;
            if (auto found = opening.find(name); found != opening.end())
                arguments = found->second;
            else if (stem.rfind("Help", 0) == 0)
                arguments = "--feature " + stem.substr(4) + " --help-drawer";
            else if (stem.size() > 15 && stem.rfind("QV", 0) == 0 && stem.find("FeatureModel") == stem.size() - 12)
                arguments = "--feature " + stem.substr(2, stem.size() - 14);
            else if (stem.rfind("QVMenu", 0) == 0)
                arguments = "--menu " + stem;
            runs.push_back(Run{{file}, damage, arguments, {}, 0});
        }
        runs.push_back(Run{demoPhotos, damage, "", {}, 0});
        for (std::size_t k = 0; k < screens.size(); ++k) {
            if (!everything && damage == Damage::Cut && k % 2 != 0) continue;
            if (!everything && damage == Damage::Emptied && k % 2 != 1) continue;
            if (!everything && damage == Damage::Removed && k % 3 != 0) continue;
            runs.push_back(Run{media, damage, screens[k], {}, 0});
        }
    }
    // Under the sanitizers the help pages and the features' models keep the part they had: in
    // name order every fourth help page from the first and every fourth model from the third, so
    // that the two parts name different features.
    if (!everything) {
        std::size_t help = 0, model = 0;
        std::vector<Run> part;
        for (auto& run : runs) {
            const std::string stem = std::filesystem::path(run.files.front()).stem().string();
            const bool single = run.files.size() == 1 && run.damage == Damage::Cut;
            if (single && stem.rfind("Help", 0) == 0 && help++ % 4 != 0) continue;
            if (single && stem.rfind("QV", 0) == 0 && stem.find("FeatureModel") != std::string::npos &&
                model++ % 4 != 2)
                continue;
            part.push_back(std::move(run));
        }
        runs = std::move(part);
    }

    qvtest::TemporaryDirectory home{"quarvel-damaged-shipped"};
    const auto runOne = [&](Run& run, std::size_t index) {
        // Named after the run's place, never after a file: a path the program prints names no file.
        const std::filesystem::path folder = home.path() / ("run-" + std::to_string(index));
        const std::filesystem::path bundle = folder / "resources";
        makeDamagedBundle(resources, bundle, run.files, run.damage);
        const std::string command = "QUARVEL_RESOURCES='" + bundle.string() + "' QUARVEL_ROOT='" +
                                    (folder / "root").string() + "' timeout -s KILL 240 '" + qvtest::quarvelExecutable() +
                                    "' --screenshot '" + (folder / "shot.png").string() + "' " + run.arguments +
                                    " 2>&1";
        run.status = qvtest::runCapturing(command, run.output);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    // Three programs at a time.
    qvtest::walkThreeAtATime(runs.size(), [&](std::size_t k) { runOne(runs[k], k); });

    // Each picture damaged in a bundle must be named on one of the screens opened over it.
    std::map<std::pair<Damage, std::string>, bool> mediaNamed;
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(damageName(run.damage)) + " " +
                     (run.files.size() == 1 ? run.files.front() : std::to_string(run.files.size()) + " files") + " " +
                     run.arguments);
        ASSERT_NE(run.status, -1);
        EXPECT_TRUE(WIFEXITED(run.status)) << "stopped by a signal\n" << run.output;
        // A screen waited for that never comes is said by the program when its wait runs out; the
        // kill's bound above is far beyond that wait, so that a loaded machine never trips it.
        EXPECT_EQ(run.output.find("did not come up within"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ssertion"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
        if (run.files.size() > 1 && run.files != demoPhotos) {
            for (const auto& file : run.files)
                mediaNamed[{run.damage, file}] =
                    mediaNamed[{run.damage, file}] || namedByItsReader(run.output, file, run.damage);
            continue;
        }
        for (const auto& file : run.files)
            EXPECT_TRUE(namedByItsReader(run.output, file, run.damage))
                << "the damaged " << file << " is not named by its reader\n"
                << run.output;
    }
    if (everything) {
        for (const auto& [key, named] : mediaNamed) {
            if (readOnATap.count(key.second) || !walked(key.second)) continue;
            EXPECT_TRUE(named) << key.second << " " << damageName(key.first)
                               << " is named by a reader on none of the screens";
        }
    }
}

}  // namespace QVDamagedFeatureFileTests_
}  // namespace
