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

// How a shipped file is damaged: cut in half (a string table also left with an open quote, as half
// of one can end on a whole line), emptied, or removed.
enum class Damage { Cut, Emptied, Removed };
const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::Cut:
            return "cut";
        case Damage::Emptied:
            return "emptied";
        case Damage::Removed:
            return "removed";
    }
    return "?";
}

bool isMedia(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".png" || extension == ".jpg" || extension == ".svg" || extension == ".mp4";
}

// A copy of the resources in `bundle`: folders made anew, every file a link to the shipped one,
// but the damaged files, written damaged (or left out when removed).
void makeDamagedBundle(const std::filesystem::path& resources, const std::filesystem::path& bundle,
                       const std::vector<std::string>& damaged, Damage damage) {
    std::filesystem::create_directories(bundle);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources)) {
        const auto relative = entry.path().lexically_relative(resources);
        if (entry.is_directory())
            std::filesystem::create_directories(bundle / relative);
        else if (std::find(damaged.begin(), damaged.end(), relative.generic_string()) == damaged.end())
            std::filesystem::create_symlink(entry.path(), bundle / relative);
    }
    for (const auto& file : damaged) {
        if (damage == Damage::Removed) continue;
        std::string shipped;
        if (damage == Damage::Cut) {
            std::ifstream in(resources / file, std::ios::binary);
            shipped.assign(std::istreambuf_iterator<char>(in), {});
            shipped = shipped.substr(0, shipped.size() / 2) +
                      (std::filesystem::path(file).extension() == ".strings" ? "\"" : "");
        }
        std::ofstream(bundle / file, std::ios::binary) << shipped;
    }
}

// Whether the output holds a message of the damaged file's reader naming it. The run's folders are
// named after no file, so the name comes from a reader, never from a path the program echoes (the
// screenshot's). A picture, drawing or clip is refused in the shipped files' own words:
// "“Name.png” is damaged: …" or "… is missing"; a model or table by its reader naming the file.
bool namedByItsReader(const std::string& output, const std::string& file, Damage damage) {
    const std::string name = std::filesystem::path(file).filename().string();
    std::size_t from = 0;
    while (from < output.size()) {
        std::size_t to = output.find('\n', from);
        if (to == std::string::npos) to = output.size();
        const std::string line = output.substr(from, to - from);
        from = to + 1;
        if (line.find("screenshot written to") != std::string::npos) continue;
        if (!isMedia(file)) {
            if (line.find(name) != std::string::npos) return true;
            continue;
        }
        const std::string quoted = "\u201c" + name + "\u201d";
        // The demo photos are opened as photos, by the photo's reader; the main screen finds them
        // by their names' beginning, so that one removed is one not found among them.
        if (name.rfind("DemoPhoto", 0) == 0) {
            if (damage != Damage::Removed && line.find(quoted + " cannot be opened") != std::string::npos) return true;
            if (damage == Damage::Removed && line.find("hold none (\u201cDemoPhoto") != std::string::npos) return true;
            continue;
        }
        if (damage != Damage::Removed && line.find(quoted + " is damaged") != std::string::npos) return true;
        if (damage == Damage::Removed && line.find(quoted) != std::string::npos &&
            line.find(" is missing") != std::string::npos)
            return true;
    }
    return false;
}

// The roads to the taps that read a shipped file, each with the files it damages together (each
// one's reader does without it, so that none hides another).
struct TapRoad {
    const char* road;
    std::vector<std::string> files;
};
std::vector<TapRoad> tapRoads(const std::filesystem::path& resources) {
    // The decals' drawings, damaged all at once: each one's reader does without it.
    std::vector<std::string> decalDrawings;
    for (const auto& entry : std::filesystem::directory_iterator(resources))
        if (entry.path().extension() == ".svg") decalDrawings.push_back(entry.path().filename().string());
    std::sort(decalDrawings.begin(), decalDrawings.end());

    return {
        {"print", {"PrintProducts.json"}},
        {"feedback", {"QVFeedback.json"}},
        {"adjust-brush", {"QVBrushOverlayDefaultModel.json"}},
        {"doodle-brush", {"QVDoodleBrushOverlayDefaultModel.json"}},
        {"effects-brush", {"QVEffectsBrushOverlayDefaultModel.json"}},
        {"decals", decalDrawings},
        // A brush's tips are read in their order, and the first that cannot be read leaves the
        // brush out: the later tips are damaged with the earlier ones whole.
        {"doodle-brushes", {"BrushTipChalk2.png", "BrushTipPencil2.png"}},
        {"doodle-brushes", {"BrushTipChalk3.png", "BrushTipPencil3.png"}},
        {"effects-brushes", {"BrushTipSoft2.png"}},
        {"effects-brushes", {"BrushTipSoft3.png"}},
        {"frame-patterns",
         {"PatternChecksMask.png", "PatternDotsMask.png", "PatternMarbleMask.png", "PatternPaperGrainMask.png",
          "PatternStripesMask.png"}},
        {"intro", {"IntroShare.mp4", "MainOverlayIconArrow.png"}},
        {"animate",
         {"AnimatedSessionEdited.png", "AnimatedSessionLogo.png", "AnimatedSessionOriginal.png",
          "AnimatedSessionPreviewPlaceholder.png"}},
    };
}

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
// only on a tap inside a screen are reached through that tap by QVDamagedShippedFileTapTest below.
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
    // Pictures and clips read only on a tap that no road of this file takes yet, with that tap.
    // They are damaged in the bundles of pictures over every screen all the same (the program
    // runs on, says no assertion), but no screen opened by itself reads them.
    const std::vector<std::pair<std::string, std::string>> notWalked = {
        {"Preset.png", "a preset's thumbnail drawn with a frame or light leak of Analog, BW or Painting"},
        {"CameraIcon", "the camera screen, from the top bar's camera button"},
        {"OverlayIconAdd.png", "a preset cell that adds a preset of one's own"},
        {"Painting", "a category or canvas of the Painting screen chosen"},
        {"PhotoDrawerIcon", "the photo drawer's grid, its save and delete buttons and an empty album"},
        {"QuarvelMenuSelectedArrow.png", "a choice made in a settings menu"},
        {"ShareIcon", "a sharer offered only with its application present, or the animated preview's save"},
        {"SplashBackground.jpg", "the intro opened again from the settings menu"},
        {"ToolTipIcon", "a tool tip, after idle seconds on its screen"},
        {"help/", "the help drawer's later pages, scrolled to"},
        {"tutorials/", "a tutorial's later slides, swiped to"},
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
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            run.status = -1;
            return;
        }
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
        run.status = pclose(pipe);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    // Three programs at a time.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < runs.size();) runOne(runs[k], k);
        });
    for (auto& worker : workers) worker.join();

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

// --- Files read only on a tap inside a screen.

// Writes every log line to the standard error, where the test that started the road reads it.
class StandardErrorLog : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

// The menu screen on top (in its navigation controller or not) whose rows hold an item of the
// given class; none while there is none.
std::shared_ptr<QVMenuViewController> menuScreenWith(QVAppDelegate& delegate, const pf::Class& itemClass) {
    auto top = delegate.rootViewController()->topPresentedViewController();
    std::vector<std::shared_ptr<pf::ViewController>> candidates{top};
    if (auto navigation = std::dynamic_pointer_cast<pf::NavigationController>(top))
        candidates = navigation->viewControllers();
    for (const auto& candidate : candidates)
        if (auto menu = std::dynamic_pointer_cast<QVMenuViewController>(candidate))
            if (menu->dataSource() && menu->dataSource()->model())
                for (long section = 0; section < long(menu->tableView()->numberOfSections()); ++section)
                    for (long row = 0; row < menu->tableView()->numberOfRowsInSection(section); ++row)
                        if (auto item = menu->dataSource()->itemAtIndexPath(pf::IndexPath::make(row, section)))
                            if (item->objectClass().isSubclassOf(itemClass)) return menu;
    return nullptr;
}

// One road of QVDamagedShippedFileTapTest, walked in a program of its own over the damaged bundle
// that test made (QUARVEL_RESOURCES): the application is launched as a user starts it and the tap
// that reads the damaged file is taken where a finger takes it. Whatever the program says goes to
// the standard error, and so does every alert's message.
class QVDamagedShippedFileRoad : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVAppDelegate::registerClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    static bool waitFor(const std::function<bool()>& condition, double seconds = 60) {
        return pf::RunLoop::main()->runUntil(condition, seconds);
    }
    // Says the alert on top, if one is up, and takes it down by its button.
    void sayAndCloseAlert(pf::TouchSynthesizer& touches) {
        auto root = delegate->rootViewController();
        std::shared_ptr<QVAlertViewController> alert;
        if (!waitFor(
                [&] {
                    alert = std::dynamic_pointer_cast<QVAlertViewController>(root->topPresentedViewController());
                    return alert && !alert->isBeingPresented() && qvtest::screenStill();
                },
                5))
            return;
        std::fprintf(stderr, "alert: %s\n", alert->model()->message().c_str());
        alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
        (void)touches;
    }
};

TEST_F(QVDamagedShippedFileRoad, Walk) {
    const char* named = std::getenv("QV_DAMAGED_FILE_ROAD");
    if (!named) GTEST_SKIP() << "a road of QVDamagedShippedFileTapTest, walked in a program of its own";
    const std::string road = named;
    MVLogger::sharedLogger().registerTarget(std::make_shared<StandardErrorLog>());
    // The intro shows at a store's first start only when it is not switched off for the roads.
    QVRootViewController::setIntroAtFirstStartEnabled(road == "intro");
    launch();
    pf::TouchSynthesizer touches(delegate->window());
    if (road == "intro") {
        // The first-start intro: its pages turned by drags across the window, each page's clip
        // opened as it comes, then the finish button, and the main screen's hint after it.
        ASSERT_TRUE(QVHeadlessRun::waitForIntro(*delegate, 60).ok());
        auto root = delegate->rootViewController();
        auto intro = std::dynamic_pointer_cast<QVIntroViewController>(root->activeViewController());
        ASSERT_TRUE(intro);
        const std::size_t pages = static_cast<std::size_t>(intro->pageControl()->numberOfPages());
        for (std::size_t page = 1; page < pages; ++page) {
            const pf::Rect r = intro->view()->convertRectToView(intro->view()->bounds(), nullptr);
            const double y = r.minY() + r.height() * 0.45;
            touches.touchDown(1, {r.minX() + r.width() * 0.85, y});
            touches.endInputFrame();
            for (int step = 1; step <= 16; ++step) {
                qvtest::runFor(1.0 / 60);
                touches.touchMove(1, {r.minX() + r.width() * (0.85 - 0.7 * step / 16), y});
                touches.endInputFrame();
            }
            touches.touchUp(1);
            touches.endInputFrame();
            ASSERT_TRUE(waitFor([&] {
                return intro->pageViewController()->pageIndex() == page && qvtest::screenStill();
            })) << "a drag across the window brings page "
                << page;
        }
        ASSERT_TRUE(intro->finishButton());
        ASSERT_TRUE(waitFor([&] { return intro->finishButton()->alpha() > 0.99 && qvtest::screenStill(); }));
        qvtest::tapView(touches, *intro->finishButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] {
            return std::dynamic_pointer_cast<QVMainIntroOverlayViewController>(root->topPresentedViewController()) &&
                   !pf::Application::shared().isIgnoringInteractionEvents() && qvtest::screenStill();
        })) << "the finish button brings the main screen with its hint";
        touches.tap({180, 400});
        ASSERT_TRUE(waitFor([&] { return root->topPresentedViewController() == main() && qvtest::screenStill(); }))
            << "a tap takes the hint away";
    } else {
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 60).ok());
    }
    if (road == "animate") {
        // One edit first, as a session to animate has: the brightness raised by a drag across
        // the canvas in Adjust, and accepted.
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, "Adjust", 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        qvtest::chooseToolbarItems(*screen, touches, {"Light", "Light.Brightness"}, 60);
        auto& canvas = *screen->mvView();
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(canvas, std::nullopt, 60));
        const pf::Point middle = qvtest::windowCentreOf(canvas);
        qvtest::dragFinger(touches, {{middle.x - 60, middle.y}, {middle.x + 60, middle.y}});
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*screen->topBar()->acceptButton(), std::nullopt, 60));
        qvtest::tapView(touches, *screen->topBar()->acceptButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] {
            return !delegate->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   qvtest::screenStill();
        })) << "the accepted edit brings the main screen back";
    }
    if (road == "print" || road == "animate") {
        // The share strip's sharer, brought into sight by swipes along the strip, then tapped.
        qvtest::tapView(touches, *main()->topBarView()->buttons().at(QVMainTopBarButtonShare), std::nullopt, 0);
        std::shared_ptr<QVExportViewController> share;
        ASSERT_TRUE(waitFor([&] {
            share = main()->exportViewController();
            return share && share->sharingVisible() && qvtest::screenStill();
        })) << "the share button opens the share screen";
        const std::string sharer = road == "print" ? "Print" : "Animate Session";
        auto& selector = *share->sharersSelectorView();
        auto& strip = *selector.collectionView();
        std::shared_ptr<pf::CollectionViewCell> cell;
        for (int swipe = 0; swipe < 10 && !cell; ++swipe) {
            std::shared_ptr<pf::CollectionViewCell> found;
            for (const auto& model : share->sharerViewModels()->models())
                if (model->sharerClass() && model->sharerClass()->name() == sharer)
                    if (auto path = share->dataSource()->indexPathForSharerClass(model->sharerClass()))
                        found = share->sharersSelectorView()->cellForItemAtIndexPath(*path);
            if (found && strip.bounds().contains(found->convertRectToView(found->bounds(), &strip))) {
                cell = found;
                break;
            }
            const pf::Rect r = strip.convertRectToView(strip.bounds(), nullptr);
            const bool vertical = selector.scrollsVertically();
            const double reach = (vertical ? r.size.height : r.size.width) * 0.3;
            const pf::Point from{r.midX() + (vertical ? 0 : reach), r.midY() + (vertical ? reach : 0)};
            touches.touchDown(1, from);
            touches.endInputFrame();
            qvtest::runFor(1.0 / 30);
            for (int step = 1; step <= 10; ++step) {
                const double moved = -2 * reach * step / 10;
                touches.touchMove(1, {from.x + (vertical ? 0 : moved), from.y + (vertical ? moved : 0)});
                touches.endInputFrame();
                qvtest::runFor(1.0 / 30);
            }
            touches.touchUp(1);
            touches.endInputFrame();
            ASSERT_TRUE(
                waitFor([&] { return !strip.isDragging() && !strip.isDecelerating() && qvtest::screenStill(); }));
        }
        ASSERT_TRUE(cell) << "the share strip shows " << sharer;
        if (auto sharerCell = std::dynamic_pointer_cast<QVSharerCell>(cell)) {
            EXPECT_TRUE(sharerCell->isEnabled()) << sharer << " is offered";
        }
        qvtest::tapView(touches, *cell, std::nullopt, 0);
        if (road == "animate") {
            // The preview comes, and the video is made (each step's frame drawn with its badge).
            std::shared_ptr<QVAnimatedSessionPreviewViewController> preview;
            ASSERT_TRUE(waitFor([&] {
                auto presented = share->presentedViewController()
                                     ? share->presentedViewController()
                                     : delegate->rootViewController()->presentedViewController();
                preview = std::dynamic_pointer_cast<QVAnimatedSessionPreviewViewController>(presented);
                return preview != nullptr;
            })) << "the preview screen comes up";
            ASSERT_TRUE(waitFor([&] { return preview->status() != QVAnimatedSessionPreviewStatusProcessing; }, 240))
                << "the video is made";
        }
        // What the sharer brings (its screen, a preview, an alert) comes and rests.
        qvtest::runFor(1);
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "feedback") {
        // The settings screen's feedback row, tapped: it reads the support address.
        ASSERT_TRUE(QVHeadlessRun::openMenu(*delegate, "QVMenuSettings", 60).ok());
        std::shared_ptr<QVMenuViewController> menu;
        ASSERT_TRUE(
            waitFor([&] { return (menu = menuScreenWith(*delegate, QVMenuFeedbackItem::staticClass())) != nullptr; }));
        auto table = menu->tableView();
        std::optional<pf::IndexPath> feedback;
        for (long section = 0; section < long(table->numberOfSections()) && !feedback; ++section)
            for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
                const auto path = pf::IndexPath::make(row, section);
                if (auto item = menu->dataSource()->itemAtIndexPath(path);
                    item && item->objectClass().isSubclassOf(QVMenuFeedbackItem::staticClass()))
                    feedback = path;
            }
        ASSERT_TRUE(feedback);
        table->scrollToRow(*feedback, pf::TableViewScrollPosition::Middle, false);
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath(*feedback);
        ASSERT_TRUE(cell) << "the feedback row is on screen";
        qvtest::tapView(touches, *cell, std::nullopt, 0);
        qvtest::runFor(1);
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "adjust-brush" || road == "doodle-brush" || road == "effects-brush") {
        // The brush chosen in its screen's toolbar: the overlay of its controls is read then.
        const std::string feature = road == "adjust-brush" ? "Adjust" : road == "doodle-brush" ? "Doodle" : "Effects";
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, feature, 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        const std::vector<std::string> items = road == "adjust-brush" ? std::vector<std::string>{"Mask", "Mask.Brush"}
                                               : road == "doodle-brush"
                                                   ? std::vector<std::string>{"Brushes", "Brushes.Marker"}
                                                   : std::vector<std::string>{"Brushes", "Brushes.Darken"};
        qvtest::chooseToolbarItems(*screen, touches, items, 60);
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road == "decals" || road == "doodle-brushes" || road == "effects-brushes" || road == "frame-patterns") {
        // Every item of a bar tapped in turn, the bar dragged along to each: its picture is drawn
        // as it comes into sight and what it needs read when the tap chooses it (a decal's
        // drawing, a brush's tips, a pattern's pictures).
        const std::string feature = road == "decals"            ? "Decals"
                                    : road == "doodle-brushes"  ? "Doodle"
                                    : road == "effects-brushes" ? "Effects"
                                                                : "Frame";
        const std::vector<std::string> path = road == "decals" ? std::vector<std::string>{"Decals"}
                                              : road == "frame-patterns"
                                                  ? std::vector<std::string>{"Tools", "Tools.pattern"}
                                                  : std::vector<std::string>{"Brushes"};
        ASSERT_TRUE(QVHeadlessRun::openFeature(*delegate, feature, 60).ok());
        auto screen = main()->featureViewController();
        ASSERT_TRUE(screen);
        qvtest::chooseToolbarItems(*screen, touches, path, 60);
        auto bar = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath(path.back()));
        ASSERT_TRUE(bar);
        for (const auto& item : bar->items()) {
            qvtest::tapToolbarItem(*screen, touches, item, item->keyPath(), 60);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(waitFor([] { return qvtest::screenStill(); }));
        sayAndCloseAlert(touches);
    } else if (road != "intro") {
        FAIL() << "no road " << road;
    }
    // The program goes on: its screens come to rest and draw.
    EXPECT_TRUE(waitFor([] { return qvtest::screenStill(); })) << "the application goes on";
    pf::RenderServer::shared().renderFrame();
    std::fprintf(stderr, "road walked: %s\n", road.c_str());
}

// The shipped files read only on a tap inside a screen, each damaged in each of the three ways,
// the road to that tap walked in a program of its own (the test program again, running the road
// above), so that a cache or a remembered refusal of one damage never hides the next, and so that
// a program that stops is seen stopping: the road ends, nothing says "assertion", and the file's
// reader names it.
TEST(QVDamagedShippedFileTapTest, AFileReadOnATapIsSaidWhenTheTapReadsItAndTheProgramRunsOn) {
    const std::filesystem::path resources = qvtest::sourceDir() / "resources";
    const std::vector<TapRoad> roads = tapRoads(resources);
    struct Run {
        std::string road;
        std::vector<std::string> files;
        Damage damage;
        std::string output;
        int status = 0;
    };
    std::vector<Run> runs;
    std::size_t place = 0;
    for (const auto& road : roads) {
        for (const Damage damage : {Damage::Cut, Damage::Emptied, Damage::Removed}) {
            // Under the sanitizers each road once, the damages in turn.
            if (!qvtest::walksEveryInput() && static_cast<std::size_t>(damage) != place % 3) continue;
            runs.push_back(Run{road.road, road.files, damage, {}, 0});
        }
        ++place;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    qvtest::TemporaryDirectory home{"quarvel-damaged-tap"};
    const auto runOne = [&](Run& run, std::size_t index) {
        const std::filesystem::path folder = home.path() / ("run-" + std::to_string(index));
        makeDamagedBundle(resources, folder / "resources", run.files, run.damage);
        const std::string command = "QV_DAMAGED_FILE_ROAD='" + run.road + "' QUARVEL_RESOURCES='" +
                                    (folder / "resources").string() + "' QUARVEL_ROOT='" + (folder / "root").string() +
                                    "' timeout -s KILL 300 '" + self +
                                    "' --gtest_filter=QVDamagedShippedFileRoad.Walk 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            run.status = -1;
            return;
        }
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
        run.status = pclose(pipe);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < runs.size();) runOne(runs[k], k);
        });
    for (auto& worker : workers) worker.join();
    for (const auto& run : runs) {
        SCOPED_TRACE(run.road + " " + damageName(run.damage));
        ASSERT_NE(run.status, -1);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "the road did not end well\n"
                                                                           << run.output;
        EXPECT_NE(run.output.find("road walked: " + run.road), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ssertion"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
        for (const auto& file : run.files)
            EXPECT_TRUE(namedByItsReader(run.output, file, run.damage))
                << "the damaged " << file << " is not named by its reader\n"
                << run.output;
    }
}

}  // namespace QVDamagedFeatureFileTests_
}  // namespace
