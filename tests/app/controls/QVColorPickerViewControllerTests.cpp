// The colour picker screen in a window, driven by synthetic touches on a manual clock: swatch
// taps, drags in the box picker inside the drawer, saving a custom colour, colours set by code,
// hiding and showing, and the drawer's gestures, in vertically regular and compact traits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVColorVector.h"
#include "app/controls/QVBoxColorPickerWithHueSlider.h"
#include "app/controls/QVColorCollection.h"
#include "app/controls/QVColorPickerCell.h"
#include "app/controls/QVColorPickerDataSource.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVColorPickerViewControllerTests {

using pf::Color;
using pf::IndexPath;
using pf::Point;

using Log = std::vector<std::string>;

// Delegate calls and bus events go into one list, so a test can check their order relative to each
// other as well as their content.
class Recorder : public pf::Object, public QVColorPickerViewControllerDelegate {
    PF_CLASS(Recorder, pf::Object)
public:
    Log log;
    // Hands over the entries and leaves the log empty, so each check covers just what happened
    // since the previous take(). Tests also call it to discard events from their own preparation.
    Log take() { return std::exchange(log, {}); }
    void colorPickerColorChangeBegan(QVColorPickerViewController&) override { log.push_back("began"); }
    void colorPickerColorChangeEnded(QVColorPickerViewController&) override { log.push_back("ended"); }
    // The colour is logged as its hex string, so two colours that round to the same bytes give the
    // same entry.
    void colorPickerColorChanged(QVColorPickerViewController&, const Color& color) override {
        log.push_back("changed " + qv_hexString(color));
    }
    void colorPickerDrawerDidOpen(QVColorPickerViewController&) override { log.push_back("opened"); }
    void colorPickerDrawerDidClose(QVColorPickerViewController&) override { log.push_back("closed"); }
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) { log.push_back("bus " + e->keyPath()); }
    // The item name is optional, and a missing one is logged as "?". A state other than Shown is
    // logged as hidden.
    void onVisibility(const std::shared_ptr<QVVisibilityChangedEvent>& e) {
        log.push_back(std::string("bus ") + e->itemName().value_or("?") +
                      (e->state() == QVVisibilityChangedEvent::Shown ? " shown" : " hidden"));
    }
};

// A phone screen (375 x 667 points, or 667 x 375 in compact traits) whose root controller is the
// picker, with the toolkit's GL context current and the bus recorded.
class ColorPickerScreenTest : public qvtest::UITest {
protected:
    // The observers are registered before a picker exists, so events sent while the screen is
    // being built are recorded too.
    void SetUp() override {
        // Copies the profile by value, because show() and some tests replace the current one and
        // TearDown() has to put this one back.
        saved = *pf::DeviceProfile::current();
        auto group = pf::Compositor::sharegroup();
        // A fatal failure here leaves SetUp() before the group is dereferenced. The test body is
        // then skipped, but TearDown() still runs.
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), recorder,
                                             "onButton:", &Recorder::onButton);
        QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), recorder,
                                             "onVisibility:", &Recorder::onVisibility);
    }
    // The order matters. The bus observer goes first so teardown is not recorded, then the
    // controller leaves its window. Picker and window are released while the GL context is still
    // current, and the profile is restored last.
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
        // There is no window if SetUp() failed or the test stopped before making one.
        if (window) window->setRootViewController(nullptr);
        qvtest::UITest::TearDown();
        picker.reset();
        window.reset();
        MVGLContext::setCurrentContext(nullptr);
        pf::DeviceProfile::setCurrent(saved);
    }
    // Can be called more than once in a test: each call replaces the window and the picker, while
    // the recorder and its log carry on. The loops over both traits rely on this.
    void show(pf::UserInterfaceSizeClass vertical = pf::UserInterfaceSizeClass::Regular) {
        pf::DeviceProfile profile;
        profile.verticalSizeClass = vertical;
        if (vertical == pf::UserInterfaceSizeClass::Compact) profile.screenSize = {667, 375};
        // The profile must be current before the window and the picker are made, because both are
        // built from the main screen and its traits.
        pf::DeviceProfile::setCurrent(profile);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();
        picker = QVColorPickerViewController::make();
        picker->setPrimaryColor(primary);
        picker->setBackgroundColor(Color::grey(0.12));
        // The delegate is set before the controller enters the window, so a call made while the
        // view is loaded and laid out would show up in the log.
        picker->setDelegate(recorder);
        window->setRootViewController(picker);
        settle();
    }
    // Forces the layout now instead of waiting for a frame, then moves the manual clock on by one
    // frame at 60 per second.
    void settle() {
        window->setNeedsLayout();
        window->layoutIfNeeded();
        advance(1.0 / 60);
    }
    // A null target view gives window coordinates, the space in which the synthesized touches and
    // window->hitTest() work.
    Point centreOf(const pf::View& view) const {
        return view.convertPointToView({view.bounds().size.width / 2, view.bounds().size.height / 2}, nullptr);
    }
    // Index paths are item first, then section: make(3, 2) is the fourth swatch of section 2. A
    // missing cell records a failure and gives (-1, -1), outside the window, so the caller goes on
    // without dereferencing null. ASSERT_TRUE cannot be used in a function that returns a value.
    Point swatch(IndexPath path) {
        auto cell = picker->colorsView()->cellForItemAtIndexPath(path);
        EXPECT_TRUE(cell) << "no cell at " << path.description();
        return cell ? centreOf(*cell) : Point{-1, -1};
    }
    void tapSwatch(IndexPath path) {
        pf::TouchSynthesizer touches(window);
        touches.tap(swatch(path));
        settle();
    }
    std::vector<IndexPath> selection() const { return picker->colorsView()->indexPathsForSelectedItems(); }
    // Drags the drawer's handle by `offset` in small steps and lets it come to rest.
    void dragHandle(Point offset) {
        pf::TouchSynthesizer touches(window);
        const Point start = centreOf(*picker->drawerView()->handleView());
        touches.touchDown(1, start);
        // Ten moves 16 ms apart. For an offset of {0, -300} the finger goes up 30 points a step
        // and the tenth move lands exactly on the full offset.
        for (int i = 1; i <= 10; ++i) {
            advance(0.016);
            touches.touchMove(1, {start.x + offset.x * i / 10, start.y + offset.y * i / 10});
        }
        touches.touchUp(1);
        // One second on the manual clock gives the drawer time to finish moving before the layout
        // is settled and the caller looks at it.
        advance(1.0);
        settle();
    }
    // Drags the finger in the box picker's box from one unit position to another and, unless
    // told to keep it down, lifts it.
    void dragInBox(Point from, Point to, pf::TouchSynthesizer& touches, bool lift = true) {
        // Positions are fractions of the box, so the same drag works whatever size the box has in
        // the two traits.
        const pf::View& box = *picker->colorPicker()->box();
        const pf::Size size = box.bounds().size;
        // x grows with saturation and y runs against brightness: {0.7, 0.3} stands for saturation
        // 0.7 and brightness 1 - 0.3 = 0.7.
        auto at = [&](Point unit) {
            return box.convertPointToView({unit.x * size.width, unit.y * size.height}, nullptr);
        };
        touches.touchDown(2, at(from));
        advance(0.016);
        touches.touchMove(2, at(to));
        // With lift false the finger stays down after the return. The caller must end the touch
        // with touchUp(2) on the same synthesizer, which is why the synthesizer is passed in and
        // not made here.
        if (lift) touches.touchUp(2);
        settle();
    }
    std::string hex(const Color& c) const { return qv_hexString(c); }

    const Color primary = Color::rgba(0.95, 0.45, 0.1);
    pf::DeviceProfile saved;
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVColorPickerViewController> picker;
    // The test framework builds a new fixture for each test, so the log starts empty every time.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Both traits run through one body because the compact layout is the regular one with its axes
// swapped: what holds for bottom edges and widths in one holds for right edges and heights in the
// other.
TEST_F(ColorPickerScreenTest, LaysTheStripAlongTheBottomOrTheRightWithTheDrawerBesideIt) {
    for (auto vertical : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool compact = vertical == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(compact ? "compact" : "regular");
        show(vertical);
        const pf::Rect root = picker->view()->bounds();
        const pf::Rect strip = picker->colorsView()->frame();
        const pf::Rect drawer = picker->drawerView()->frame();
        // Read after show(), so the size belongs to the screen of the trait being tested.
        const pf::Size drawerSize = qv_colorPickerDrawerSize(*pf::Screen::mainScreen());
        if (!compact) {
            // On the 375 x 667 screen this is a band 57 points high starting at y = 610.
            EXPECT_EQ(strip, pf::Rect::make(0, root.size.height - 57, root.size.width, 57));
            EXPECT_EQ(drawer.maxY(), strip.minY());
            EXPECT_DOUBLE_EQ(drawer.midX(), root.midX());
            EXPECT_EQ(drawer.size, drawerSize);
            EXPECT_EQ(picker->drawerView()->layout(), QVDrawerViewLayoutBottom);
            // The negative inset enlarges the touch area by 24 points on the side facing away from
            // the strip: the top here, the left in compact traits. The side towards the strip
            // stays at 0, so the handle takes no touches from the swatches.
            EXPECT_EQ(picker->drawerView()->handleView()->touchInsets(), (pf::EdgeInsets{-24, 0, 0, 0}));
            EXPECT_EQ(picker->colorsView()->itemSize(), (pf::Size{46, 57}));
        } else {
            // On the 667 x 375 screen the band starts at x = 610 and takes the full height.
            EXPECT_EQ(strip, pf::Rect::make(root.size.width - 57, 0, 57, root.size.height));
            EXPECT_EQ(drawer.maxX(), strip.minX());
            EXPECT_DOUBLE_EQ(drawer.midY(), root.midY());
            EXPECT_EQ(drawer.size, (pf::Size{drawerSize.height, drawerSize.width}));
            EXPECT_EQ(picker->drawerView()->layout(), QVDrawerViewLayoutRight);
            EXPECT_EQ(picker->drawerView()->handleView()->touchInsets(), (pf::EdgeInsets{0, -24, 0, 0}));
            EXPECT_EQ(picker->colorsView()->itemSize(), (pf::Size{57, 46}));
        }
        EXPECT_EQ(picker->colorsView()->scrollsVertically(), compact);
        // From back to front: the drawer, the handle, the strip. The closed body lies where the
        // handle is, so a finger at the handle's centre must reach the handle, not the body.
        const auto& subviews = picker->view()->subviews();
        // Must be fatal, since the next checks index the list up to 2.
        ASSERT_EQ(subviews.size(), 3u);
        EXPECT_EQ(subviews[0], picker->drawerView());
        EXPECT_EQ(subviews[1], picker->drawerView()->handleView());
        EXPECT_EQ(subviews[2], picker->colorsView());
        EXPECT_EQ(window->hitTest(centreOf(*picker->drawerView()->handleView()), nullptr),
                  std::static_pointer_cast<pf::View>(picker->drawerView()->handleView()));
        EXPECT_FALSE(picker->leftHandleDecoratorView()) << "pad only";
        // The closed drawer shows only its handle, right against the strip.
        const pf::Rect handle = picker->drawerView()->handleView()->frame();
        if (!compact)
            EXPECT_DOUBLE_EQ(handle.maxY(), strip.minY());
        else
            EXPECT_DOUBLE_EQ(handle.maxX(), strip.minX());
        EXPECT_FALSE(picker->isDrawerOpen());
        // The palette: the system colours only, the drawer and swatches in the primary colour.
        EXPECT_EQ(picker->dataSource()->numberOfItemsInSection(0), 0u);
        // Section 0 holds the custom colour, section 1 the saved user colours and section 2 the
        // system colours. The index paths in all these tests depend on that order, and an empty
        // section keeps its number.
        EXPECT_EQ(picker->dataSource()->numberOfItemsInSection(1), 0u);
        EXPECT_EQ(picker->dataSource()->numberOfItemsInSection(2), qv_colorPickerSystemColors().size());
        EXPECT_EQ(picker->drawerView()->drawerColor(), primary);
        // The strip returns a general cell. The cast gives null for a missing cell as well as for
        // one of another type, so a single check covers both.
        auto cell = std::dynamic_pointer_cast<QVColorPickerCell>(
            picker->colorsView()->cellForItemAtIndexPath(IndexPath::make(0, 2)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->selectionIndicatorColor(), primary);
        EXPECT_EQ(cell->color(), qv_colorPickerSystemColors()[0]);
        EXPECT_TRUE(picker->view()->isExclusiveTouch());
        EXPECT_TRUE(recorder->take().empty()) << "building sends nothing";
        // Detaches this picker from its window before the next pass replaces both.
        window->setRootViewController(nullptr);
    }
}

// A phone turned to landscape: the strip moves to the right edge with upright swatches, the
// drawer to its left with the transposed size, closing to the right; an open drawer stays open.
TEST_F(ColorPickerScreenTest, ARotationToLandscapeMovesTheStripToTheRightAndTransposesTheDrawer) {
    show();
    dragHandle({0, -300});
    ASSERT_TRUE(picker->isDrawerOpen());
    // Drops the events of opening the drawer, so the first entry read at the end of the test comes
    // from the tap.
    recorder->take();
    pf::DeviceProfile landscape;
    landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
    landscape.screenSize = {667, 375};
    // The profile is changed first, so that the screen handed to the existing window is already
    // the landscape one. The picker is kept, not rebuilt, which is what separates this test from
    // show() in compact traits.
    pf::DeviceProfile::setCurrent(landscape);
    window->setScreen(pf::Screen::mainScreen());
    settle();
    const pf::Rect strip = picker->colorsView()->frame();
    const pf::Rect drawer = picker->drawerView()->frame();
    const pf::Size drawerSize = qv_colorPickerDrawerSize(*pf::Screen::mainScreen());
    EXPECT_EQ(strip, pf::Rect::make(667 - 57, 0, 57, 375));
    EXPECT_EQ(drawer.maxX(), strip.minX());
    EXPECT_DOUBLE_EQ(drawer.midY(), 375 / 2.0);
    EXPECT_EQ(drawer.size, (pf::Size{drawerSize.height, drawerSize.width}));
    EXPECT_EQ(picker->drawerView()->layout(), QVDrawerViewLayoutRight);
    EXPECT_TRUE(picker->colorsView()->scrollsVertically());
    EXPECT_EQ(picker->colorsView()->itemSize(), (pf::Size{57, 46}));
    // Looks at a live cell too, because a new item size on the strip does not by itself prove that
    // the cells were laid out again.
    auto cell = picker->colorsView()->cellForItemAtIndexPath(IndexPath::make(1, 2));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bounds().size, (pf::Size{57, 46}));
    EXPECT_TRUE(picker->isDrawerOpen());
    // The box picker inside follows: box beside the slider.
    const auto& box = picker->colorPicker()->box();
    EXPECT_LT(box->frame().maxX(), picker->colorPicker()->slider()->frame().minX());
    tapSwatch(IndexPath::make(2, 2));
    EXPECT_EQ(recorder->take().front(), "began") << "the rotated strip takes taps";
}

// On a pad two bars in the primary colour continue the drawer's handle to both screen edges.
TEST_F(ColorPickerScreenTest, OnAPadTheHandleIsContinuedToBothEdges) {
    // Built by hand because show() sets just the vertical size class and the screen size. No
    // delegate is set, and the test reads no log.
    pf::DeviceProfile pad;
    pad.idiom = pf::UserInterfaceIdiom::Pad;
    pad.model = "iPad";
    pad.machine = "iPad6,3";
    pad.screenSize = {768, 1024};
    pad.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    pf::DeviceProfile::setCurrent(pad);
    window = pf::Window::make(pf::Screen::mainScreen());
    window->makeKeyAndVisible();
    picker = QVColorPickerViewController::make();
    picker->setPrimaryColor(primary);
    window->setRootViewController(picker);
    settle();
    const auto& left = picker->leftHandleDecoratorView();
    const auto& right = picker->rightHandleDecoratorView();
    ASSERT_TRUE(left && right);
    const pf::Rect drawer = picker->drawerView()->frame();
    const pf::Rect strip = picker->colorsView()->frame();
    const double handle = qv_drawerHandleHeight(*pf::Screen::mainScreen());
    // Each bar fills the gap between a screen edge and the drawer: the left one is drawer.minX()
    // wide, the right one 768 - drawer.maxX(). Both are as high as the handle and stand on the
    // strip, in line with it.
    EXPECT_EQ(left->frame(), pf::Rect::make(0, strip.minY() - handle, drawer.minX(), handle));
    EXPECT_EQ(right->frame(), pf::Rect::make(drawer.maxX(), strip.minY() - handle, 768 - drawer.maxX(), handle));
    // Without this check the frames above would also match if the drawer filled the width and the
    // bars were empty.
    EXPECT_GT(left->frame().size.width, 0);
    EXPECT_EQ(left->backgroundColor(), primary);
    const Color other = Color::rgba(0.2, 0.6, 0.3);
    // A colour set after the view is built has to reach the bars, the drawer and the data source
    // that colours the selection.
    picker->setPrimaryColor(other);
    EXPECT_EQ(right->backgroundColor(), other);
    EXPECT_EQ(picker->drawerView()->drawerColor(), other);
    EXPECT_EQ(picker->dataSource()->selectionIndicatorColor(), other);
}

// A swatch tap, with the drawer closed and then open, in both traits: began, the swatch's colour,
// ended and one "Color" event; the strip selects the swatch.
TEST_F(ColorPickerScreenTest, ATappedSwatchIsPickedWithBeganChangedEndedAndOneColorEvent) {
    for (auto vertical : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool compact = vertical == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(compact ? "compact" : "regular");
        show(vertical);
        const auto& system = qv_colorPickerSystemColors();
        // Item 3 is tapped below, so at least four system colours are needed.
        ASSERT_GE(system.size(), 4u);
        tapSwatch(IndexPath::make(3, 2));
        EXPECT_EQ(recorder->take(), (Log{"began", "changed " + hex(system[3]), "ended", "bus Color"}));
        // Compared as hex, so a difference smaller than one byte step in a channel does not count.
        EXPECT_EQ(hex(picker->color()), hex(system[3]));
        EXPECT_EQ(selection(), std::vector<IndexPath>{IndexPath::make(3, 2)});
        EXPECT_FALSE(picker->dataSource()->customColor());
        EXPECT_TRUE(picker->colorPicker()->boxMarker()->animationKeys().empty()) << "closed drawer: no animation";

        // The drawer opens away from the strip: upwards in regular traits, to the left in compact
        // ones.
        dragHandle(compact ? Point{-300, 0} : Point{0, -300});
        ASSERT_TRUE(picker->isDrawerOpen());
        // The delegate hears of the opening before the bus does.
        EXPECT_EQ(recorder->take(), (Log{"opened", "bus Color Drawer shown"}));
        tapSwatch(IndexPath::make(1, 2));
        EXPECT_EQ(recorder->take(), (Log{"began", "changed " + hex(system[1]), "ended", "bus Color"}));
        EXPECT_EQ(selection(), std::vector<IndexPath>{IndexPath::make(1, 2)});
        window->setRootViewController(nullptr);
    }
}

// The box picker in the open drawer: a drag makes a custom colour (changed before began on a
// touch-down away from the marker), shown as a selected first swatch with a plus sign; a tap on
// that swatch saves it as the first user colour and tells nobody.
TEST_F(ColorPickerScreenTest, ADragInTheBoxMakesACustomSwatchThatATapSavesAsAUserColour) {
    for (auto vertical : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool compact = vertical == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(compact ? "compact" : "regular");
        show(vertical);
        dragHandle(compact ? Point{-300, 0} : Point{0, -300});
        ASSERT_TRUE(picker->isDrawerOpen());
        recorder->take();

        // Lives in the test body because the finger stays down across the checks below.
        pf::TouchSynthesizer touches(window);
        dragInBox({0.8, 0.2}, {0.7, 0.3}, touches, false);
        // By now the picker holds the colour of the second position, so the touch-down colour is
        // rebuilt. {0.8, 0.2} means saturation 0.8 and brightness 1 - 0.2 = 0.8, and a drag in the
        // box leaves the hue alone.
        const Color first = Color::fromHSB(picker->colorPicker()->hue(), 0.8, 0.8);
        const Color picked = picker->color();
        EXPECT_NEAR(picker->colorPicker()->saturation(), 0.7, 1e-6);
        EXPECT_NEAR(picker->colorPicker()->brightness(), 0.7, 1e-6);
        Log log = recorder->take();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], "changed " + hex(first));
        EXPECT_EQ(log[1], "began");
        EXPECT_EQ(log[2], "changed " + hex(picked));
        // Mid-drag: the custom swatch holds the colour and is selected.
        EXPECT_EQ(picker->dataSource()->customColor(), picked);
        EXPECT_EQ(selection(), std::vector<IndexPath>{IndexPath::make(0, 0)});
        auto custom = std::dynamic_pointer_cast<QVColorPickerCell>(
            picker->colorsView()->cellForItemAtIndexPath(IndexPath::make(0, 0)));
        ASSERT_TRUE(custom);
        EXPECT_TRUE(custom->showSaveIndicator());
        EXPECT_EQ(custom->color(), picked);
        if (!compact) {
            auto shot = window->renderImage();
            ASSERT_TRUE(shot.ok());
            qvtest::saveScreenshot((*shot)->mat(), "color_picker_screen_custom_swatch");
            // The custom swatch in the strip shows the picked colour beside its plus sign.
            const Point p = swatch(IndexPath::make(0, 0));
            const double scale = window->contentScaleFactor();
            // Samples 15 points right of and above the centre, clear of the plus sign but inside
            // the 46 x 57 swatch, whose half sizes are 23 and 28.5. Points are multiplied by the
            // scale to get pixels, and a channel distance of 1 is allowed for rounding.
            EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**shot, int((p.x + 15) * scale), int((p.y - 15) * scale)),
                                              mv_cvVector(picked)),
                      1);
        }
        touches.touchUp(2);
        settle();
        EXPECT_EQ(recorder->take(), (Log{"ended", "bus Color"}));

        tapSwatch(IndexPath::make(0, 0));
        EXPECT_TRUE(recorder->take().empty()) << "saving changes no colour";
        EXPECT_FALSE(picker->dataSource()->customColor());
        ASSERT_EQ(picker->userColors()->count(), 1u);
        EXPECT_EQ(picker->userColors()->colorAtIndex(0), picked);
        // Saving empties section 0 and puts the colour first in section 1, so the selection
        // follows it from (0, 0) to (0, 1).
        EXPECT_EQ(selection(), std::vector<IndexPath>{IndexPath::make(0, 1)});
        EXPECT_EQ(picker->colorsView()->cellForItemAtIndexPath(IndexPath::make(0, 1)) != nullptr, true);

        // The same colour made again and tapped: already a user colour, so nothing is saved.
        picker->setColor(Color::rgba(0.1, 0.2, 0.3), false);
        settle();
        ASSERT_TRUE(picker->dataSource()->customColor());
        // Written straight to the data source, so the custom swatch holds exactly the saved
        // colour. The setColor() call before it is there to make a custom swatch exist.
        picker->dataSource()->setCustomColor(picked);
        settle();
        tapSwatch(IndexPath::make(0, 0));
        EXPECT_EQ(picker->userColors()->count(), 1u);
        EXPECT_EQ(picker->dataSource()->customColor(), picked) << "nothing happens";
        EXPECT_TRUE(recorder->take().empty());
        window->setRootViewController(nullptr);
    }
}

TEST_F(ColorPickerScreenTest, AColourSetByCodeSelectsItsSwatchOrBecomesTheCustomColourSilently) {
    show();
    const auto& system = qv_colorPickerSystemColors();
    const Color odd = Color::rgba(0.12, 0.22, 0.32);
    picker->setColor(odd, true);
    settle();
    ASSERT_TRUE(picker->dataSource()->customColor());
    // Compared with the picker's own colour and not with odd, which is matched just by its hex
    // value on the next line.
    EXPECT_EQ(picker->dataSource()->customColor(), picker->color()) << "the colour as the picker shows it";
    EXPECT_EQ(hex(picker->color()), hex(odd));
    EXPECT_EQ(selection(), std::vector<IndexPath>{IndexPath::make(0, 0)});

    // A colour of a system swatch's bytes.
    const Color nearSystem = Color::rgba(system[5].red + 0.3 / 255, system[5].green, system[5].blue);
    // Checks the premise of the case: 0.3 of a byte step is added to red, so the two colours
    // differ as numbers but must still round to the same bytes.
    ASSERT_EQ(hex(nearSystem), hex(system[5]));
    picker->setColor(nearSystem, false);
    settle();
    EXPECT_FALSE(picker->dataSource()->customColor()) << "the custom swatch goes";
    // The match with a swatch is made on bytes, not on exact components; otherwise this colour
    // would have become a new custom one.
    EXPECT_EQ(selection(), std::vector<IndexPath>{IndexPath::make(5, 2)});
    EXPECT_TRUE(recorder->take().empty()) << "colours set by code tell nobody";
}

TEST_F(ColorPickerScreenTest, HidingEndsADragAndClosesTheDrawerThatShowingReopens) {
    show();
    dragHandle({0, -300});
    ASSERT_TRUE(picker->isDrawerOpen());
    recorder->take();
    pf::TouchSynthesizer touches(window);
    // The finger is left down, so there is a colour change in progress for the hiding to end.
    dragInBox({0.5, 0.5}, {0.2, 0.6}, touches, false);
    EXPECT_EQ(recorder->take().front(), "began");

    picker->setHidden(true);
    EXPECT_TRUE(picker->hidden());
    EXPECT_FALSE(picker->isDrawerOpen());
    EXPECT_FALSE(picker->drawerView()->isOpen());
    // The open colour change is finished first and the drawer closes after it. The log is read
    // without settling, so all of this happens inside setHidden().
    EXPECT_EQ(recorder->take(), (Log{"ended", "bus Color", "closed", "bus Color Drawer hidden"}));
    touches.touchUp(2);
    EXPECT_TRUE(recorder->take().empty()) << "the change ended once";
    picker->setHidden(true);
    EXPECT_TRUE(recorder->take().empty()) << "the same value does nothing";

    picker->setHidden(false);
    // The picker remembers that the drawer was open when it was hidden, and reopens it within the
    // call.
    EXPECT_TRUE(picker->isDrawerOpen());
    EXPECT_EQ(recorder->take(), (Log{"opened", "bus Color Drawer shown"}));

    // Closed when hidden, closed when shown again, and nothing said.
    picker->drawerView()->closeViewAnimated(false);
    // Discards the events of this close, which the test made itself and not by hiding.
    recorder->take();
    picker->setHidden(true);
    picker->setHidden(false);
    EXPECT_FALSE(picker->isDrawerOpen());
    EXPECT_TRUE(recorder->take().empty());
}

// The background pan starts only along the drawer's axis; the additional recognizer works only
// while the drawer is open and the coordinator allows dragging.
TEST_F(ColorPickerScreenTest, TheDrawerIsDraggedOnlyAlongItsAxisAndAsTheCoordinatorAllows) {
    show();
    const auto& pan = picker->additionalDrawerPanRecognizer();
    ASSERT_TRUE(pan);
    EXPECT_FALSE(picker->isDrawerInteractionEnabled());
    EXPECT_FALSE(pan->isEnabled());
    // Allowing the interaction is not enough for the additional recognizer, which also needs an
    // open drawer. The background recognizer is already on while the drawer is closed.
    picker->setDrawerInteractionEnabled(true);
    EXPECT_FALSE(pan->isEnabled()) << "closed drawer";
    EXPECT_TRUE(picker->backgroundPanRecognizer()->isEnabled());

    // A diagonal pan on the strip (equal speeds) starts nothing; a vertical one drags the drawer.
    pf::TouchSynthesizer touches(window);
    // Starts on a swatch on purpose, so the test also shows that a pan is not taken for a tap.
    const Point start = swatch(IndexPath::make(2, 2));
    // The step is the distance of one move, not the total as in dragHandle(): {0, -30} travels 300
    // points in ten moves, at 30 / 0.016 = 1875 points a second.
    auto panBy = [&](Point step) {
        touches.touchDown(1, start);
        for (int i = 1; i <= 10; ++i) {
            advance(0.016);
            touches.touchMove(1, {start.x + step.x * i, start.y + step.y * i});
        }
        touches.touchUp(1);
        advance(1.0);
        settle();
    };
    panBy({-12, -12});
    EXPECT_FALSE(picker->drawerView()->isOpen());
    EXPECT_FALSE(picker->isDrawerInteractionInProgress());
    recorder->take();
    std::vector<bool> progress;
    pf::Observation watch = picker->observe(
        "drawerInteractionInProgress", pf::ObservingOptions::New,
        [&](const pf::KeyValueChange&) { progress.push_back(picker->isDrawerInteractionInProgress()); });
    panBy({0, -30});
    EXPECT_TRUE(picker->isDrawerOpen());
    // A single true, although the finger was lifted and a second has passed: the property does not
    // go back to false while the drawer stays open.
    EXPECT_EQ(progress, std::vector<bool>{true}) << "observable while the drawer is out";
    EXPECT_TRUE(pan->isEnabled());
    EXPECT_EQ(recorder->take(), (Log{"opened", "bus Color Drawer shown"})) << "no swatch was picked";

    // A vertical drag in the box picks a brightness and leaves the drawer where it is.
    const Point drawerCentre = centreOf(*picker->drawerView()->draggableView());
    // Moves along the drawer's own axis, where the drawer's recognizers could compete for the
    // touch. Ending at y = 0.9 gives brightness 1 - 0.9 = 0.1.
    dragInBox({0.5, 0.1}, {0.5, 0.9}, touches);
    EXPECT_TRUE(picker->isDrawerOpen());
    EXPECT_EQ(centreOf(*picker->drawerView()->draggableView()), drawerCentre);
    EXPECT_NEAR(picker->colorPicker()->brightness(), 0.1, 1e-6);
    Log dragged = recorder->take();
    ASSERT_FALSE(dragged.empty());
    EXPECT_EQ(dragged.back(), "bus Color");

    // Withdrawing permission switches off the additional, background and handle recognizers
    // together, even though the drawer is open.
    picker->setDrawerInteractionEnabled(false);
    EXPECT_FALSE(pan->isEnabled());
    EXPECT_FALSE(picker->backgroundPanRecognizer()->isEnabled());
    for (const auto& r : picker->drawerView()->handleView()->gestureRecognizers()) EXPECT_FALSE(r->isEnabled());
    picker->setDrawerInteractionEnabled(true);
    // Permission is back, so the closed drawer is the one reason left for the additional
    // recognizer to be off.
    picker->drawerView()->closeViewAnimated(false);
    EXPECT_FALSE(pan->isEnabled()) << "closed again";
}

}  // namespace QVColorPickerViewControllerTests
}  // namespace
