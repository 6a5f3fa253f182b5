// The share screen on its own in a window, on the manual clock: the frame of every view in each
// look and traits against kiwisolver solving the same constraints, the metric rows picked by the
// screen height, the place of the strip and the alphas through each animation, and turning the
// device with the screen open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVMultipleImageSharingButton.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewController.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/ProgressView.h"
#include "platform/ui/widgets/VisualEffectView.h"
#include "tests/app/export/SharerTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVShareScreenLayoutTests_ {

constexpr double kBarSide = 50;  // the stand-in main top bar: its height, in landscape its width
constexpr double kD = 0.2;       // the main-menu animation duration
constexpr double kFrame = 1.0 / 60;

// Stands in for the main screen: a top bar (a row along the top; a column at the left edge in
// vertically compact traits) under the share screen, which covers the whole view.
class Host : public QVViewController, public QVExportViewControllerDelegate {
public:
    void viewDidLoad() override {
        QVViewController::viewDidLoad();
        topBar = pf::View::make();
        (void)topBar->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(topBar);
        pf::View* root = view().get();
        pf::View* bar = topBar.get();
        (void)qv_makeDefaultConstraints(
            *bar,
            [root, bar](QVConstraintMaker& make) {
                make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
                make.add(bar->rightAnchor().constraintEqualTo(root->rightAnchor()));
                make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
                make.add(bar->heightAnchor().constraintEqualToConstant(kBarSide));
            },
            [root, bar](QVConstraintMaker& make) {
                make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
                make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
                make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
                make.add(bar->widthAnchor().constraintEqualToConstant(kBarSide));
            });
    }
    void exportViewControllerDidClose(QVExportViewController&) override { ++closeRequests; }

    std::shared_ptr<pf::View> topBar;
    int closeRequests = 0;
};

pf::DeviceProfile phone(bool landscape) {
    pf::DeviceProfile p;
    p.idiom = pf::UserInterfaceIdiom::Phone;
    p.screenSize = landscape ? pf::Size{667, 375} : pf::Size{375, 667};
    p.scale = p.nativeScale = 2;
    p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
    p.verticalSizeClass = landscape ? pf::UserInterfaceSizeClass::Compact : pf::UserInterfaceSizeClass::Regular;
    return p;
}

pf::DeviceProfile pad(bool landscape) {
    pf::DeviceProfile p;
    p.idiom = pf::UserInterfaceIdiom::Pad;
    p.model = "iPad";
    p.machine = "iPad6,3";
    p.screenSize = landscape ? pf::Size{1024, 768} : pf::Size{768, 1024};
    p.scale = p.nativeScale = 2;
    p.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    return p;
}

// The metrics the share screen's tables give for a screen, as the test reads them from the tables.
struct Metrics {
    double itemHeight;  // of the portrait item size
    double itemWidth;   // of the landscape item size
    double labelHeight;
};

// The constraints of every view, solved by kiwisolver for a root of W × H with the top bar's side
// T, in the default or vertically compact traits, for a look ("built", "single", "multiple",
// "saving"). Prints "name x y w h" per view, in the root's coordinates.
constexpr const char* kSolverScript = R"(import sys
from kiwisolver import Solver, Variable
W, H, T = (float(a) for a in sys.argv[1:4])
compact = sys.argv[4] == "1"
look = sys.argv[5]
ih, iw, lh = (float(a) for a in sys.argv[6:9])
BUTTON, LINE, BAR = 44.0, 1.0, 3.0
names = ["bar", "container", "strip", "selector", "banner", "button", "overlay", "separator", "grid",
         "saving", "loading"]
V = {n: [Variable(n + k) for k in "xywh"] for n in names}
L = lambda n: V[n][0]
Tp = lambda n: V[n][1]
R = lambda n: V[n][0] + V[n][2]
B = lambda n: V[n][1] + V[n][3]
Wd = lambda n: V[n][2]
Ht = lambda n: V[n][3]
s = Solver()
def add(*cs):
    for c in cs:
        s.addConstraint(c)
c = "container"
if not compact:
    add(L("bar") == 0, R("bar") == W, Tp("bar") == 0, Ht("bar") == T)
    add(L(c) == 0, R(c) == W, B(c) == H, Tp(c) == B("bar"))
else:
    add(Tp("bar") == 0, B("bar") == H, L("bar") == 0, Wd("bar") == T)
    add(Tp(c) == 0, B(c) == H, R(c) == W, L(c) == R("bar"))
place = {"built": "out", "single": "top", "multiple": "bottom", "saving": "out"}[look]
if not compact:
    add(L("strip") == L(c), R("strip") == R(c), Ht("strip") == ih)
    add({"bottom": B("strip") == B(c), "top": Tp("strip") == Tp(c), "out": B("strip") == Tp(c) - BUTTON}[place])
else:
    add(Tp("strip") == Tp(c), B("strip") == B(c), Wd("strip") == iw)
    add({"bottom": R("strip") == R(c), "top": L("strip") == L(c), "out": R("strip") == L(c) - BUTTON}[place])
add(L("selector") == L("strip"), R("selector") == R("strip"), Tp("selector") == Tp("strip"),
    B("selector") == B("strip"))
add(L("banner") == L(c), R("banner") == R(c), Ht("banner") == lh)
add(Tp("banner") == Tp(c) if look == "saving" else B("banner") == Tp(c))
if not compact:
    add(L("button") == L("strip"), R("button") == R("strip"), Tp("button") == B("strip"), Ht("button") == BUTTON)
    if look != "saving":
        add(L("overlay") == L(c), R("overlay") == R(c), Ht("overlay") == Ht(c), Tp("overlay") == B("button"))
    add(L("separator") == L("strip"), R("separator") == R("strip"), B("separator") == Tp("strip"),
        Ht("separator") == LINE)
    add(L("grid") == L(c), R("grid") == R(c), B("grid") == Tp("separator"), Ht("grid") == Ht(c) - (ih + LINE))
    add(L("saving") == L(c), R("saving") == R(c), B("saving") == Tp("strip"), Ht("saving") == Ht(c) + ih)
    add(L("loading") == L(c), R("loading") == R(c), B("loading") == Tp("strip"), Ht("loading") == BAR)
else:
    add(Tp("button") == Tp("strip"), B("button") == B("strip"), L("button") == R("strip"), Wd("button") == BUTTON)
    if look != "saving":
        add(Tp("overlay") == Tp(c), B("overlay") == B(c), Wd("overlay") == Wd(c), L("overlay") == R("button"))
    add(Tp("separator") == Tp("strip"), B("separator") == B("strip"), R("separator") == L("strip"),
        Wd("separator") == LINE)
    add(Tp("grid") == Tp("separator"), B("grid") == B("separator"), R("grid") == L("separator"),
        Wd("grid") == Wd(c) - (iw + LINE))
    add(Tp("saving") == Tp(c), B("saving") == B(c), R("saving") == L("strip"), Wd("saving") == Wd(c) - iw)
    add(B("loading") == B(c), L("loading") == L(c), R("loading") == R(c) - iw, Ht("loading") == BAR)
if look == "saving":
    add(L("overlay") == L(c), R("overlay") == R(c), Ht("overlay") == Ht(c), Tp("overlay") == B("banner"))
s.updateVariables()
for n in names:
    print(n, " ".join("%.6f" % v.value() for v in V[n]))
)";

// The platform's default view-animation curve (ease in, ease out: control points 0.42, 0 and
// 0.58, 1), solved by bisection.
double easeInOut(double x) {
    x = std::clamp(x, 0.0, 1.0);
    auto bez = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (bez(0.42, 0.58, mid) < x ? lo : hi) = mid;
    }
    return bez(0, 1, (lo + hi) / 2);
}

// How far the curve moves within one display-link frame either side of a point of an animation
// (as a part of its duration): the finest step at which the clock is read, and the most that a
// start one frame later or earlier shifts what shows.
double frameStep(double part, double duration) {
    const double f = kFrame / duration;
    return std::max(std::abs(easeInOut(part + f) - easeInOut(part)), std::abs(easeInOut(part) - easeInOut(part - f)));
}

class QVShareScreenLayoutTest : public sharertest::SharerTest {
protected:
    void SetUp() override {
        SharerTest::SetUp();
        savedProfile = *pf::DeviceProfile::current();
    }
    void TearDown() override {
        close();
        pf::DeviceProfile::setCurrent(savedProfile);
        SharerTest::TearDown();
    }

    // A window of the profile with the host and a share screen for building.jpg over it, laid out.
    void show(const pf::DeviceProfile& profile) {
        close();
        pf::DeviceProfile::setCurrent(profile);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();
        host = std::make_shared<Host>();
        window->setRootViewController(host);
        host->loadViewIfNeeded();
        screen = QVExportViewController::initWithTopBarView(host->topBar);
        screen->setDelegate(host);
        screen->setAssetToShare(photo("building.jpg"));
        const auto& shareView = screen->view();
        (void)shareView->setTranslatesAutoresizingMaskIntoConstraints(false);
        qv_addChildViewController(*host, screen, *host->view());
        const auto& root = host->view();
        for (auto& constraint : {shareView->leftAnchor().constraintEqualTo(root->leftAnchor()),
                                 shareView->rightAnchor().constraintEqualTo(root->rightAnchor()),
                                 shareView->topAnchor().constraintEqualTo(root->topAnchor()),
                                 shareView->bottomAnchor().constraintEqualTo(root->bottomAnchor())})
            ASSERT_TRUE(constraint->setActive(true).ok());
        window->layoutIfNeeded();
        runLoop();
    }
    // Waits out a save that is still running, then takes the screen away.
    void close() {
        if (!screen) return;
        if (screen->sharer() && screen->isSaveSharer() && host->closeRequests == 0)
            waitForCloseRequest();
        qv_removeChildViewController(screen);
        screen.reset();
        host.reset();
        window.reset();
        runLoop();
    }
    // The sharer works on real threads: the main run loop is turned without moving the clock.
    bool waitForCloseRequest() {
        return pf::RunLoop::main()->runUntil([&] { return host->closeRequests > 0; }, 30.0);
    }
    // Turns the device: the window moves to a screen of the profile and lays out again.
    void turn(const pf::DeviceProfile& profile) {
        pf::DeviceProfile::setCurrent(profile);
        window->setScreen(pf::Screen::mainScreen());
        window->layoutIfNeeded();
        runLoop();
    }
    void advance(double seconds) {
        clock->advance(seconds);
        runLoop();
    }
    static void runLoop() { pf::RunLoop::main()->runUntilIdle(); }

    pf::IndexPath cameraRollPath() const {
        for (const auto& model : screen->sharerViewModels()->models())
            if (model->sharerClass() && model->sharerClass()->name() == "Camera roll")
                if (auto path = screen->dataSource()->indexPathForSharerClass(model->sharerClass())) return *path;
        ADD_FAILURE() << "no camera roll cell";
        return {0, 0};
    }
    // Chooses the camera roll in the single-photo look and lets both slides of the saving look end.
    void enterSavingLook() {
        screen->selectSharerAtIndexPath(cameraRollPath());
        advance(kD + kFrame);
        advance(kD + kFrame);
    }

    std::map<std::string, pf::Rect> frames() const {
        pf::View* root = screen->view().get();
        auto in = [root](const pf::View& v) { return v.convertRectToView(v.bounds(), root); };
        return {{"bar", in(*screen->shareTopBarView())},
                {"container", in(*screen->visibleContainerView())},
                {"strip", in(*screen->sharersSelectorBackgroundView())},
                {"selector", in(*screen->sharersSelectorView())},
                {"banner", in(*screen->saveLabel())},
                {"button", in(*screen->multipleImageSharingButton())},
                {"overlay", in(*screen->imageOverlayView())},
                {"separator", in(*screen->separatorView())},
                {"grid", in(*screen->photosViewController()->view())},
                {"saving", in(*screen->savingProgressView())},
                {"loading", in(*screen->shareLoadingProgressView())}};
    }

    // Every view's frame against kiwisolver's for the window as it is now.
    void expectFramesMatchSolver(const std::string& look, const Metrics& m) {
        const pf::Size size = window->bounds().size;
        const bool compact = window->traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(look + " in " + std::to_string(int(size.width)) + " x " + std::to_string(int(size.height)) +
                     (compact ? ", vertically compact" : ""));
        std::ostringstream command;
        command << "/usr/bin/python3 " << scriptPath() << " " << size.width << " " << size.height << " " << kBarSide
                << " " << (compact ? 1 : 0) << " " << look << " " << m.itemHeight << " " << m.itemWidth << " "
                << m.labelHeight;
        std::istringstream out(sharertest::commandOutput(command.str()));
        const auto ours = frames();
        std::size_t read = 0;
        std::string name;
        double x, y, w, h;
        while (out >> name >> x >> y >> w >> h) {
            ++read;
            ASSERT_TRUE(ours.count(name)) << name;
            const pf::Rect r = ours.at(name);
            EXPECT_NEAR(r.minX(), x, 1e-6) << name;
            EXPECT_NEAR(r.minY(), y, 1e-6) << name;
            EXPECT_NEAR(r.width(), w, 1e-6) << name;
            EXPECT_NEAR(r.height(), h, 1e-6) << name;
        }
        EXPECT_EQ(read, ours.size()) << "the solver placed every view";
    }
    std::string scriptPath() {
        if (script.empty()) {
            script = (root.path() / "share_layout.py").string();
            std::ofstream(script) << kSolverScript;
        }
        return script;
    }
    // The strip's place as the screen shows it now (its backdrop's presentation, in the container).
    pf::Point stripShownCenter() const {
        return screen->sharersSelectorBackgroundView()->layer()->presentationLayer()->position();
    }
    static double shownAlpha(const pf::View& view) { return view.layer()->presentationLayer()->opacity(); }

    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<Host> host;
    std::shared_ptr<QVExportViewController> screen;
    std::string script;
};

bool haveKiwisolver() { return std::system("/usr/bin/python3 -c 'import kiwisolver' >/dev/null 2>&1") == 0; }

// The metric rows: the entry whose key is closest to the screen's longer side.
TEST_F(QVShareScreenLayoutTest, MetricRowsFollowTheClosestScreenHeight) {
    struct Row {
        double height;
        pf::Size portrait, landscape;
        double labelHeight, fontSize;
    };
    const Row rows[] = {
        {480, {71, 85}, {85, 71}, 44, 16},   {568, {71, 85}, {85, 72}, 44, 16},   {600, {71, 85}, {85, 72}, 44, 16},
        {667, {69, 85}, {87, 70}, 44, 16},   {736, {74, 100}, {93, 76}, 44, 16},  {1024, {90, 100}, {93, 76}, 50, 18},
        {1366, {90, 100}, {93, 76}, 50, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        pf::DeviceProfile p = phone(false);
        p.screenSize = {std::round(row.height * 0.5625), row.height};
        pf::DeviceProfile::setCurrent(p);
        auto made = QVExportViewController::initWithTopBarView(pf::View::make());
        EXPECT_EQ(made->portraitSharerItemSize(), row.portrait);
        EXPECT_EQ(made->landscapeSharerItemSize(), row.landscape);
        EXPECT_EQ(made->savedLabelHeight(), row.labelHeight);
        EXPECT_EQ(made->savedLabelFontSize(), row.fontSize);
    }
}

// Every view in each look, on a phone held upright and turned, and on a pad both ways, against
// kiwisolver. Turning keeps the look; on the phone the strip becomes a column with the landscape
// item size, on the pad it stays a row.
TEST_F(QVShareScreenLayoutTest, FramesInEveryLookAndTraitsAgreeWithKiwisolver) {
    if (!haveKiwisolver()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with kiwisolver is not installed");
    struct Device {
        const char* name;
        pf::DeviceProfile upright, turned;
        Metrics metrics;
        bool turnedCompact;
    };
    const Device devices[] = {
        {"phone", phone(false), phone(true), {85, 87, 44}, true},
        {"pad", pad(false), pad(true), {100, 93, 50}, false},
    };
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        // Each look upright, turned and upright again.
        auto check = [&](const std::string& look) {
            const bool visible = screen->sharingVisible(), multiple = screen->sharingMultipleImages();
            expectFramesMatchSolver(look, device.metrics);
            turn(device.turned);
            EXPECT_EQ(screen->sharingVisible(), visible) << "turning keeps the look";
            EXPECT_EQ(screen->sharingMultipleImages(), multiple);
            EXPECT_EQ(screen->sharersSelectorView()->scrollsVertically(), device.turnedCompact);
            EXPECT_EQ(screen->sharersSelectorView()->itemSize(),
                      device.turnedCompact ? screen->landscapeSharerItemSize() : screen->portraitSharerItemSize());
            expectFramesMatchSolver(look, device.metrics);
            turn(device.upright);
            EXPECT_FALSE(screen->sharersSelectorView()->scrollsVertically());
            EXPECT_EQ(screen->sharersSelectorView()->itemSize(), screen->portraitSharerItemSize());
            expectFramesMatchSolver(look, device.metrics);
        };
        show(device.upright);
        check("built");
        screen->openWithCompletion({});
        advance(kD + kFrame);
        check("single");
        screen->showMultipleImageSharing();
        advance(0.4 + kFrame);
        check("multiple");

        show(device.upright);
        screen->openWithCompletion({});
        advance(kD + kFrame);
        enterSavingLook();
        EXPECT_FALSE(screen->saveLabel()->isHidden());
        check("saving");
        EXPECT_TRUE(waitForCloseRequest()) << "the save ends by asking to close";
    }
}

// The strip's place and the alphas at the start, middle and end of each animation, on the
// platform's default curve: opening (the strip slides down, the overlay fades in over 0.2 s), the
// multiple-photo look (the strip to the bottom over 0.4 s, the top bar fades in over 0.2 s), and
// closing from there (the strip all the way up and out, the overlay fades out).
TEST_F(QVShareScreenLayoutTest, OpeningMultiplePhotosAndClosingFollowTheClock) {
    show(phone(false));
    const double container = screen->visibleContainerView()->bounds().size.height;
    const double item = 85, button = 44;
    const double out = -button - item / 2, top = item / 2, bottom = container - item / 2;
    struct Step {
        double from, to, duration;
    };
    // Samples the strip's centre and the overlay's alpha at 0, a half and the whole of the duration.
    auto follow = [&](const char* what, Step strip, Step overlay, const std::shared_ptr<pf::View>& fading = nullptr,
                      Step fade = {}) {
        SCOPED_TRACE(what);
        const double start = clock->now();
        for (double part : {0.0, 0.5, 1.0}) {
            const double t = part * strip.duration;
            advance(start + t - clock->now());
            const double k = easeInOut(t / strip.duration);
            const double slack = std::abs(strip.to - strip.from) * frameStep(part, strip.duration) + 0.5;
            EXPECT_NEAR(stripShownCenter().y, strip.from + (strip.to - strip.from) * k, slack) << "t = " << t;
            const double ko = easeInOut(t / overlay.duration);
            EXPECT_NEAR(shownAlpha(*screen->imageOverlayView()), overlay.from + (overlay.to - overlay.from) * ko,
                        std::abs(overlay.to - overlay.from) * 0.1 + 1e-6)
                << "t = " << t;
            if (fading) {
                const double kf = easeInOut(t / fade.duration);
                EXPECT_NEAR(shownAlpha(*fading), fade.from + (fade.to - fade.from) * kf, 0.1) << "t = " << t;
            }
        }
        advance(kFrame);
        EXPECT_DOUBLE_EQ(screen->sharersSelectorBackgroundView()->center().y, strip.to);
    };

    EXPECT_DOUBLE_EQ(screen->sharersSelectorBackgroundView()->center().y, out) << "built: above the container";
    EXPECT_EQ(screen->imageOverlayView()->alpha(), 0);
    bool opened = false;
    screen->openWithCompletion([&] { opened = true; });
    follow("opening", {out, top, kD}, {0, 1, kD});
    EXPECT_TRUE(opened);

    screen->showMultipleImageSharing();
    follow("multiple photos", {top, bottom, 0.4}, {1, 1, 0.4}, screen->shareTopBarView(), {0, 1, kD});
    EXPECT_EQ(screen->shareTopBarView()->alpha(), 1);

    bool closed = false;
    screen->closeWithCompletion([&] { closed = true; });
    EXPECT_TRUE(screen->closingSharingMultipleImages());
    follow("closing", {bottom, out, kD}, {1, 0, kD});
    EXPECT_TRUE(closed);
}

// Saving one photo: the strip leaves upward over 0.2 s with the overlay staying dark, "Saving…"
// slides down into the top edge over 0.2 s, and once the save asks to close, "Saved" holds for
// 0.4 s and fades with the overlay over 0.2 s.
TEST_F(QVShareScreenLayoutTest, TheSavingBannerSlidesInHoldsAndFades) {
    show(phone(false));
    screen->openWithCompletion({});
    advance(kD + kFrame);
    const double item = 85, button = 44, label = 44;
    screen->selectSharerAtIndexPath(cameraRollPath());
    double start = clock->now();
    for (double part : {0.0, 0.5, 1.0}) {
        advance(start + part * kD - clock->now());
        const double k = easeInOut(part);
        const double slack = (item + button) * frameStep(part, kD) + 0.5;
        EXPECT_NEAR(stripShownCenter().y, item / 2 + (-button - item / 2 - item / 2) * k, slack) << part;
        EXPECT_NEAR(shownAlpha(*screen->imageOverlayView()), 1, 1e-6) << "the photo stays dimmed";
    }
    advance(kFrame);
    ASSERT_FALSE(screen->saveLabel()->isHidden());
    EXPECT_EQ(screen->saveLabel()->text(), "Saving…");
    start = clock->now();
    for (double part : {0.0, 0.5, 1.0}) {
        advance(start + part * kD - clock->now());
        const double k = easeInOut(part);
        const double slack = label * frameStep(part, kD) + 0.5;
        const double shown = screen->saveLabel()->layer()->presentationLayer()->position().y;
        EXPECT_NEAR(shown, -label / 2 + label * k, slack) << part;
    }
    advance(kFrame);
    EXPECT_DOUBLE_EQ(screen->saveLabel()->frame().minY(), 0);
    EXPECT_DOUBLE_EQ(screen->imageOverlayView()->frame().minY(), label) << "the overlay lies under the banner";

    ASSERT_TRUE(waitForCloseRequest()) << "the save asks to close";
    bool closed = false;
    screen->closeWithCompletion([&] { closed = true; });
    EXPECT_EQ(screen->saveLabel()->text(), "Saved");
    start = clock->now();
    for (double t : {0.0, 0.2, 0.39, 0.4 + kD / 2, 0.4 + kD}) {
        advance(start + t - clock->now());
        const double k = t <= 0.4 ? 0 : easeInOut((t - 0.4) / kD);
        const double slack = (t < 0.4 ? 0 : frameStep((t - 0.4) / kD, kD)) + 0.01;
        EXPECT_NEAR(shownAlpha(*screen->saveLabel()), 1 - k, slack) << "t = " << t;
        EXPECT_NEAR(shownAlpha(*screen->imageOverlayView()), 1 - k, slack) << "t = " << t;
        if (t < 0.4 + kD) {
            EXPECT_FALSE(closed) << "t = " << t;
        }
    }
    advance(kFrame);
    EXPECT_TRUE(closed);
    EXPECT_EQ(screen->saveLabel()->alpha(), 0);
    EXPECT_EQ(libraryFiles().size(), 1u) << "the photo was saved";
}

}  // namespace QVShareScreenLayoutTests_
}  // namespace
