// The colour pickers: the HSB control base, the box picker's touch tracking and markers, and the
// GPU box picker with its hue strip, driven by synthetic touches in a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVException.h"
#include "app/controls/QVBoxColorPicker.h"
#include "app/controls/QVBoxColorPickerWithHueSlider.h"
#include "app/controls/QVColorCollection.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVColorPickerTests {

// ---- references ----------------------------------------------------------------------------------

// Python's colorsys with decimal half-up rounding of each component times 255 (the product taken
// in double precision, as the application takes it): an independent HSB <-> RGB. Each question is one line, "hsv h s v"
// or "rgb r g b"; each answer one line of numbers (four bytes for hsv, three floats for rgb).
const char* const kColorsysScript = R"PY(
import colorsys, sys
from decimal import Decimal, ROUND_HALF_UP
def byte(x):
    return int(Decimal(x * 255).quantize(Decimal(1), rounding=ROUND_HALF_UP))
out = []
for line in open(sys.argv[1]):
    kind, a, b, c = line.split()
    a, b, c = float(a), float(b), float(c)
    if kind == 'hsv':
        r, g, bl = colorsys.hsv_to_rgb(a, b, c)
        out.append('%d %d %d 255' % (byte(r), byte(g), byte(bl)))
    else:
        h, s, v = colorsys.rgb_to_hsv(a, b, c)
        out.append('%.17g %.17g %.17g' % (h, s, v))
print('\n'.join(out))
)PY";

std::vector<std::vector<double>> askColorsys(const std::vector<std::string>& questions) {
    qvtest::TemporaryDirectory dir("quarvel-colorsys");
    std::ofstream(dir.path() / "reference.py") << kColorsysScript;
    {
        std::ofstream q(dir.path() / "questions.txt");
        for (const auto& line : questions) q << line << '\n';
    }
    const std::string command = "python3 '" + (dir.path() / "reference.py").string() + "' '" +
                                (dir.path() / "questions.txt").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (::pclose(pipe) != 0) {
        ADD_FAILURE() << "python3 failed: " << out;
        return {};
    }
    std::vector<std::vector<double>> answers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream numbers(line);
        std::vector<double> row;
        for (double v; numbers >> v;) row.push_back(v);
        answers.push_back(row);
    }
    return answers;
}

std::string hsvQuestion(double h, double s, double v) {
    char text[128];
    std::snprintf(text, sizeof text, "hsv %.17g %.17g %.17g", h, s, v);
    return text;
}

// ---- the control base ------------------------------------------------------------------------

// A picker whose components are set by the test; it records the order they are asked in.
class FixedPicker : public QVColorPicker {
public:
    double h = 0, s = 0, b = 0;
    mutable std::string asked;
    double hue() const override { return asked += "h", h; }
    double saturation() const override { return asked += "s", s; }
    double brightness() const override { return asked += "b", b; }
    double alphaChannel() const override { return asked += "a", QVColorPicker::alphaChannel(); }
};

TEST(QVColorPickerTest, ColourIsTheOpaqueHSBColourOfTheComponentsAskedAfreshInOrder) {
    FixedPicker picker;
    picker.h = 0.3;
    picker.s = 0.8;
    picker.b = 0;
    EXPECT_EQ(picker.color(), pf::Color::rgba(0, 0, 0, 1)) << "brightness 0 is black whatever hue and saturation";
    EXPECT_EQ(picker.asked, "hsba");
    EXPECT_EQ(picker.color(), pf::Color::black()) << "nothing cached";
    EXPECT_EQ(picker.asked, "hsbahsba");

    picker.s = 0.6;
    picker.b = 0.9;
    picker.h = 1;
    const pf::Color atOne = picker.color();
    picker.h = 0;
    EXPECT_EQ(atOne, picker.color()) << "hue 1 is red like hue 0";
    EXPECT_EQ(atOne, pf::Color::rgba(0.9, 0.9 * 0.4, 0.9 * 0.4, 1));
    picker.s = 0;
    EXPECT_EQ(picker.color(), pf::Color::grey(0.9)) << "saturation 0 is a grey of the brightness";
    EXPECT_EQ(picker.color().alpha, 1);
}

TEST(QVColorPickerTest, TheAbstractMembersLogAndRaiseAnInternalInconsistency) {
    QVColorPicker bare;
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"hue", [&] { (void)bare.hue(); }},
        {"saturation", [&] { (void)bare.saturation(); }},
        {"brightness", [&] { (void)bare.brightness(); }},
        {"setColor", [&] { bare.setColor(pf::Color::white(), true); }},
        {"color", [&] { (void)bare.color(); }},
    };
    for (const auto& call : calls) {
        auto& log = CapturingLogTarget::shared();
        try {
            call.second();
            ADD_FAILURE() << call.first << " did not raise";
        } catch (const MVInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find("is an abstract method and should be implemented in a subclass."),
                      std::string::npos)
                << call.first << ": " << e.what();
        }
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty()) << call.first << " logged nothing";
        EXPECT_NE(lines.back().find("ERROR"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("is an abstract method"), std::string::npos) << lines.back();
    }
    EXPECT_EQ(bare.alphaChannel(), 1);
}

// HSB to bytes (through the picker's colour and the kit's byte conversion, halves away from zero)
// against colorsys with decimal half-up rounding, over a grid with exact halves among its values.
TEST(QVColorPickerTest, HSBToRGBBytesAgreeWithColorsysRoundedHalfUp) {
    std::vector<std::array<double, 3>> cases;
    const double hues[] = {0, 1.0 / 12, 1.0 / 6, 0.25, 1.0 / 3, 0.5, 0.6, 2.0 / 3, 0.75, 5.0 / 6, 0.95, 1};
    const double levels[] = {0, 0.1, 1.0 / 3, 0.5, 0.7, 0.99, 1};
    for (double h : hues)
        for (double s : levels)
            for (double v : levels) cases.push_back({h, s, v});
    std::vector<std::string> questions;
    for (const auto& c : cases) questions.push_back(hsvQuestion(c[0], c[1], c[2]));
    const auto answers = askColorsys(questions);
    if (answers.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not available");
    ASSERT_EQ(answers.size(), cases.size());
    FixedPicker picker;
    int halves = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        picker.h = cases[i][0];
        picker.s = cases[i][1];
        picker.b = cases[i][2];
        const pf::Color c = picker.color();
        for (double component : {c.red, c.green, c.blue})
            if (std::abs(component * 255 - std::floor(component * 255) - 0.5) < 1e-9) ++halves;
        const cv::Vec4b bytes = mv_cvVector(c);
        const cv::Vec4b expected(answers[i][0], answers[i][1], answers[i][2], answers[i][3]);
        EXPECT_EQ(bytes, expected) << questions[i];
    }
    EXPECT_GT(halves, 10) << "the grid must include components that fall on a half";
}

// ---- the box picker --------------------------------------------------------------------------

struct Events {
    std::string sequence;
    void attach(QVColorPicker& picker) {
        picker.addAction([this](pf::Control&, pf::Event*) { sequence += "B"; },
                         QVColorPickerControlEventColorChangeBegan);
        picker.addAction([this](pf::Control&, pf::Event*) { sequence += "C"; }, QVColorPickerControlEventColorChanged);
        picker.addAction([this](pf::Control&, pf::Event*) { sequence += "E"; },
                         QVColorPickerControlEventColorChangeEnded);
    }
    std::string take() { return std::exchange(sequence, {}); }
};

std::shared_ptr<pf::Screen> screenWithVerticalClass(pf::UserInterfaceSizeClass verticalClass) {
    pf::DeviceProfile profile;
    profile.verticalSizeClass = verticalClass;
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

// The drawer-sized picker of a phone (375 x 443 points) in a window, with a GL context of the
// toolkit's sharegroup current.
class BoxPickerTest : public qvtest::UITest {
protected:
    void SetUp() override {
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
    }
    void TearDown() override {
        if (window) {
            for (const auto& v : window->subviews()) v->removeFromSuperview();
        }
        qvtest::UITest::TearDown();
        MVGLContext::setCurrentContext(nullptr);
    }
    template <class Picker>
    void show(const std::shared_ptr<Picker>& picker,
              pf::UserInterfaceSizeClass verticalClass = pf::UserInterfaceSizeClass::Regular) {
        window = pf::Window::make(screenWithVerticalClass(verticalClass));
        window->makeKeyAndVisible();
        picker->setFrame(kPickerFrame);
        window->addSubview(picker);
        layOut(*picker);
    }
    static void layOut(pf::View& view) {
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }
    // A point of the box or slider in window coordinates.
    static pf::Point inWindow(const pf::View& view, pf::Point local) { return view.convertPointToView(local, nullptr); }

    static constexpr pf::Rect kPickerFrame = pf::Rect::make(0, 150, 375, 443);
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
};

TEST_F(BoxPickerTest, LaysOutTheBoxAboveTheSliderOrBesideItAndLayoutSendsNoEvents) {
    const pf::Size boxSize = qv_colorPickerBoxSize(*pf::Screen::mainScreen());
    const double thickness = qv_colorPickerSliderHeight(*pf::Screen::mainScreen());
    for (auto verticalClass : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool compact = verticalClass == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(compact ? "compact" : "regular");
        auto picker = QVBoxColorPicker::make();
        Events events;
        events.attach(*picker);
        show(picker, verticalClass);
        const pf::Rect box = picker->box()->frame(), slider = picker->slider()->frame();
        EXPECT_EQ(box.size, boxSize);
        if (!compact) {
            EXPECT_EQ(box.minY(), 15);
            EXPECT_DOUBLE_EQ(box.midX(), 375 / 2.0);
            EXPECT_EQ(slider.minX(), box.minX());
            EXPECT_EQ(slider.maxX(), box.maxX());
            EXPECT_EQ(slider.size.height, thickness);
            EXPECT_DOUBLE_EQ(slider.midY(), (box.maxY() + 443) / 2) << "centred in the space below the box";
        } else {
            EXPECT_EQ(box.minX(), 15);
            EXPECT_DOUBLE_EQ(box.midY(), 443 / 2.0);
            EXPECT_EQ(slider.minY(), box.minY());
            EXPECT_EQ(slider.maxY(), box.maxY());
            EXPECT_EQ(slider.size.width, thickness);
            EXPECT_DOUBLE_EQ(slider.midX(), (box.maxX() + 375) / 2) << "centred in the space beside the box";
        }
        // Markers rebuilt by the layout at the stored positions: the box centre, the slider middle.
        EXPECT_EQ(picker->boxPosition(), (pf::Point{0.5, 0.5}));
        EXPECT_EQ(picker->sliderPosition(), 0.5);
        EXPECT_EQ(picker->boxMarker()->position(), (pf::Point{box.midX(), box.midY()}));
        EXPECT_EQ(picker->boxMarker()->bounds().size, (pf::Size{24, 24}));
        EXPECT_EQ(picker->sliderMarker()->position(), (pf::Point{slider.midX(), slider.midY()}));
        EXPECT_EQ(picker->sliderMarker()->bounds().size,
                  compact ? (pf::Size{2 * thickness, 1.5}) : (pf::Size{1.5, 2 * thickness}));
        EXPECT_DOUBLE_EQ(picker->sliderInset(), 0.75 / boxSize.width);
        // Layer order: the views' layers, then the tip markers right below their markers.
        const auto& sublayers = picker->contentView()->layer()->sublayers();
        ASSERT_EQ(sublayers.size(), 7u);
        EXPECT_EQ(sublayers[3], picker->boxTipMarker());
        EXPECT_EQ(sublayers[4], picker->boxMarker());
        EXPECT_EQ(sublayers[5], picker->sliderTipMarker());
        EXPECT_EQ(sublayers[6], picker->sliderMarker());
        layOut(*picker);
        EXPECT_EQ(events.take(), "") << "setup and layout send nothing";
    }
}

TEST_F(BoxPickerTest, TouchesDriveTheBoxAndTheSliderWithChangedBeforeBeganAndClampedPositions) {
    auto picker = QVBoxColorPicker::make();
    Events events;
    events.attach(*picker);
    show(picker);
    pf::TouchSynthesizer touches(window);
    const pf::View& box = *picker->box();
    const pf::View& slider = *picker->slider();
    const pf::Size size = box.bounds().size;

    // At the centre, where the position already is: only began.
    touches.touchDown(1, inWindow(box, {size.width / 2, size.height / 2}));
    EXPECT_EQ(events.take(), "B");
    EXPECT_EQ(picker->target(), picker->box());
    touches.touchMove(1, inWindow(box, {size.width * 0.25, size.height * 0.75}));
    EXPECT_EQ(events.take(), "C");
    EXPECT_EQ(picker->boxPosition(), (pf::Point{0.25, 0.75}));
    EXPECT_EQ(picker->boxMarker()->position(),
              (pf::Point{box.frame().minX() + size.width * 0.25, box.frame().minY() + size.height * 0.75}));
    // Beyond the box: held at its edges.
    touches.touchMove(1, inWindow(box, {-80, size.height + 200}));
    EXPECT_EQ(picker->boxPosition(), (pf::Point{0, 1}));
    touches.touchUp(1);
    EXPECT_EQ(events.take(), "CE");
    EXPECT_EQ(picker->target(), nullptr);

    // Away from the marker: changed first, then began.
    touches.touchDown(1, inWindow(box, {size.width * 0.8, size.height * 0.1}));
    EXPECT_EQ(events.take(), "CB");
    EXPECT_NEAR(picker->boxPosition().x, 0.8, 1e-9);
    EXPECT_NEAR(picker->boxPosition().y, 0.1, 1e-9);
    touches.touchUp(1);
    EXPECT_EQ(events.take(), "E");

    // The slider, dragged beyond both ends: its positions stop at the inset, its values at 0 and 1.
    const double inset = picker->sliderInset();
    const double length = slider.bounds().size.width, mid = slider.bounds().size.height / 2;
    touches.touchDown(2, inWindow(slider, {length * 0.3, mid}));
    EXPECT_EQ(events.take(), "CB");
    EXPECT_NEAR(picker->sliderPosition(), 0.3, 1e-9);
    touches.touchMove(2, inWindow(slider, {-40, mid + 100}));
    EXPECT_DOUBLE_EQ(picker->sliderPosition(), inset);
    EXPECT_DOUBLE_EQ(picker->sliderValueFromPosition(picker->sliderPosition()), 0);
    EXPECT_DOUBLE_EQ(picker->sliderMarker()->position().x, slider.frame().minX() + inset * length);
    touches.touchMove(2, inWindow(slider, {length + 40, mid}));
    EXPECT_DOUBLE_EQ(picker->sliderPosition(), 1 - inset);
    EXPECT_DOUBLE_EQ(picker->sliderValueFromPosition(picker->sliderPosition()), 1);
    EXPECT_EQ(picker->target(), picker->slider()) << "the slider keeps the touch whatever it crosses";
    touches.touchUp(2);
    EXPECT_EQ(events.take(), "CCE");

    // More than 7.5 points beside the slider, outside the box and away from both markers.
    touches.touchDown(3, inWindow(slider, {length * 0.9, mid + 3.5 + 9}));
    touches.touchUp(3);
    EXPECT_EQ(events.take(), "") << "not tracked";
    // Within 7.5 points of the slider: it takes the touch.
    touches.touchDown(3, inWindow(slider, {length * 0.9, mid + 3.5 + 6}));
    EXPECT_EQ(events.take(), "CB");
    EXPECT_EQ(picker->target(), picker->slider());
    touches.touchUp(3);
    events.take();
}

TEST_F(BoxPickerTest, TheMarkersWinOverTheAreasAndShareTheRoomBetweenThem) {
    auto picker = QVBoxColorPicker::make();
    show(picker);
    // A large box marker at the bottom-left corner of the box comes close to the slider marker at
    // the slider's start: its margin shrinks to what the distance between them leaves (10 points),
    // and beyond that the slider takes the touch.
    picker->setBoxMarkerRadius(30);
    picker->setBoxPosition({0, 1});
    picker->setSliderPosition(0);
    const pf::Point b = picker->boxMarker()->position(), s = picker->sliderMarker()->position();
    const double gap = std::hypot(b.x - s.x, b.y - s.y) - 30 - 1.5;
    ASSERT_LT(gap, 20);
    ASSERT_GT(gap, 5);
    EXPECT_EQ(picker->targetForPoint({b.x, b.y + 30 + gap - 0.5}), picker->box()) << "the marker over the slider";
    EXPECT_EQ(picker->targetForPoint({b.x, b.y + 30 + gap + 0.5}), picker->slider());
    // Outside every area and marker margin.
    EXPECT_EQ(picker->targetForPoint({2, 2}), nullptr);

    // Far apart, the margin is 20 points, also outside the box and well beside the slider.
    picker->setBoxMarkerRadius(12);
    picker->setBoxPosition({0.5, 0});
    picker->setSliderPosition(0.9);
    const pf::Point top = picker->boxMarker()->position();
    EXPECT_EQ(picker->targetForPoint({top.x, top.y - 12 - 19}), picker->box());
    EXPECT_EQ(picker->targetForPoint({top.x, top.y - 12 - 21}), nullptr);
    const pf::Rect line = picker->sliderMarker()->frame();
    EXPECT_EQ(picker->targetForPoint({line.midX(), line.maxY() + 19}), picker->slider());
    EXPECT_EQ(picker->targetForPoint({line.midX(), line.maxY() + 21}), nullptr);
    EXPECT_EQ(picker->targetForPoint({line.midX() - 60, line.maxY() + 19}), nullptr) << "beside the marker only";
}

TEST_F(BoxPickerTest, TipMarkersFloatAboveTheFingerAndMoveAsideNearTheTopAndInTheCorner) {
    auto picker = QVBoxColorPicker::make();
    Events events;
    events.attach(*picker);
    show(picker);
    // The clamp space is the window: the picker's top is 150 points down.
    picker->setMarkerClampSpace(window);
    pf::TouchSynthesizer touches(window);
    const pf::View& box = *picker->box();
    const pf::Size size = box.bounds().size;
    const auto tip = picker->boxTipMarker();
    auto offsetOf = [](const pf::Layer& layer) { return pf::Point{layer.transform().tx, layer.transform().ty}; };

    EXPECT_EQ(tip->bounds().size, (pf::Size{0, 0})) << "hidden while nothing drives the box";
    touches.touchDown(1, inWindow(box, {size.width * 0.5, size.height * 0.6}));
    EXPECT_EQ(tip->bounds().size, (pf::Size{24, 24}));
    EXPECT_EQ(tip->cornerRadius(), 12);
    EXPECT_EQ(tip->transform().a, 2);
    EXPECT_EQ(tip->transform().d, 2);
    EXPECT_EQ(offsetOf(*tip), (pf::Point{0, -65}));
    EXPECT_EQ(tip->position(), picker->boxMarker()->position());

    // The box's top is 165 points below the window's top: above 24 + 65 points of it the disc
    // would leave the space, so it goes to the left of the finger...
    const double boxTopInWindow = box.convertPointToView({0, 0}, nullptr).y;
    touches.touchMove(1, inWindow(box, {size.width * 0.5, 89 - boxTopInWindow - 1}));
    EXPECT_EQ(offsetOf(*tip), (pf::Point{0, -65})) << "the box's top is below that line";
    picker->setMarkerClampSpace(picker->contentView());
    touches.touchMove(1, inWindow(box, {size.width * 0.5, 40}));
    EXPECT_EQ(offsetOf(*tip), (pf::Point{-65, 0}));
    // ...and in the top-left corner to its right.
    touches.touchMove(1, inWindow(box, {30, 40}));
    EXPECT_EQ(offsetOf(*tip), (pf::Point{65, 0}));
    // The tip stays 24 points inside the space's left and top edges, free down to its bottom.
    touches.touchMove(1, inWindow(box, {-100, -100}));
    EXPECT_EQ(tip->position(), (pf::Point{24, 24}));

    // The slider shows its own tip and hides the box's.
    touches.touchUp(1);
    EXPECT_EQ(tip->transform(), pf::AffineTransform::identity());
    touches.touchDown(2, picker->slider()->convertPointToView({100, 3}, nullptr));
    EXPECT_EQ(picker->sliderTipMarker()->bounds().size, (pf::Size{24, 24}));
    EXPECT_EQ(offsetOf(*picker->sliderTipMarker()), (pf::Point{0, -65}));
    EXPECT_EQ(picker->sliderTipMarker()->position(), picker->sliderMarker()->position());
    EXPECT_EQ(tip->bounds().size, (pf::Size{0, 0}));
    // Hiding the picker's owner ends the change through cancel; a second cancel sends nothing.
    events.take();
    picker->cancelCurrentColorChange();
    EXPECT_EQ(events.take(), "E");
    EXPECT_EQ(picker->sliderTipMarker()->bounds().size, (pf::Size{0, 0}));
    picker->cancelCurrentColorChange();
    EXPECT_EQ(events.take(), "");
    touches.touchMove(2, picker->slider()->convertPointToView({120, 3}, nullptr));
    touches.touchUp(2);
    EXPECT_EQ(events.take(), "") << "a cancelled change neither moves nor ends again when the finger lifts";
}

TEST_F(BoxPickerTest, PositionsSetByCodeSendChangedOnlyWhenTheyChangeAndNeverDuringSetup) {
    auto picker = QVBoxColorPicker::make();
    Events events;
    events.attach(*picker);
    show(picker);
    picker->setBoxPosition({0.5, 0.5});
    picker->setSliderPosition(0.5);
    EXPECT_EQ(events.take(), "") << "equal positions";
    picker->setBoxPosition({1.7, -3});
    EXPECT_EQ(picker->boxPosition(), (pf::Point{1, 0}));
    EXPECT_EQ(events.take(), "C");
    picker->setDuringSetup(true);
    picker->setBoxPosition({0.2, 0.3}, true);
    picker->setSliderPosition(0.8);
    EXPECT_EQ(events.take(), "");
    const pf::Rect boxFrame = picker->box()->frame();
    EXPECT_EQ(picker->boxMarker()->position(),
              (pf::Point{boxFrame.minX() + 0.2 * boxFrame.size.width, boxFrame.minY() + 0.3 * boxFrame.size.height}));
    picker->setDuringSetup(false);
    // An appearance setter runs the setup again: fresh markers at the same positions, no events.
    const auto oldMarker = picker->boxMarker();
    picker->setBoxMarkerRadius(20);
    EXPECT_NE(picker->boxMarker(), oldMarker);
    EXPECT_EQ(oldMarker->superlayer(), nullptr);
    EXPECT_EQ(picker->boxMarker()->bounds().size, (pf::Size{40, 40}));
    EXPECT_EQ(picker->boxPosition(), (pf::Point{0.2, 0.3}));
    EXPECT_EQ(events.take(), "");

    // The hit area follows the touch insets; the background belongs to the content view.
    picker->setTouchInsets({10, 0, 0, 0});
    EXPECT_FALSE(picker->pointInside({100, 5}, nullptr));
    EXPECT_TRUE(picker->pointInside({100, 15}, nullptr));
    picker->setBackgroundColor(pf::Color::grey(0.2));
    EXPECT_EQ(picker->contentView()->backgroundColor(), pf::Color::grey(0.2));
    EXPECT_EQ(picker->backgroundColor(), pf::Color::clear());
}

TEST_F(BoxPickerTest, MissingViewsAreRejected) {
    auto& log = CapturingLogTarget::shared();
    EXPECT_THROW((void)QVBoxColorPicker::make(pf::Rect::zero(), nullptr, pf::View::make()), MVInvalidArgumentException);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("boxView"), std::string::npos) << log.lines().back();
    EXPECT_THROW((void)QVBoxColorPicker::make(pf::Rect::zero(), pf::View::make(), nullptr), MVInvalidArgumentException);
    EXPECT_NE(log.lines().back().find("sliderView"), std::string::npos) << log.lines().back();
    EXPECT_THROW((void)QVBoxColorPickerWithHueSlider::make(pf::Rect::zero(), nullptr), MVInvalidArgumentException);
    EXPECT_NE(log.lines().back().find("context"), std::string::npos) << log.lines().back();
}

TEST_F(BoxPickerTest, ACompactLayoutPassMovesTheBoxBesideTheSliderAndKeepsThePositions) {
    auto picker = QVBoxColorPicker::make();
    Events events;
    events.attach(*picker);
    show(picker);
    picker->setBoxPosition({0.3, 0.6});
    picker->setSliderPosition(0.25);
    events.take();
    // A rotation: the window's traits turn vertically compact.
    window->setScreen(screenWithVerticalClass(pf::UserInterfaceSizeClass::Compact));
    layOut(*picker);
    const pf::Rect box = picker->box()->frame(), slider = picker->slider()->frame();
    EXPECT_EQ(box.minX(), 15);
    EXPECT_LT(box.maxX(), slider.minX());
    EXPECT_EQ(picker->boxPosition(), (pf::Point{0.3, 0.6}));
    EXPECT_EQ(picker->sliderPosition(), 0.25);
    EXPECT_DOUBLE_EQ(picker->sliderMarker()->position().y, slider.minY() + 0.25 * slider.size.height);
    EXPECT_DOUBLE_EQ(picker->sliderMarker()->position().x, slider.midX());
    // The size update after a rotation: the sets are made again and laid out the same way.
    picker->setNeedsUpdateConstraints();
    EXPECT_TRUE(!qv_constraints(*picker->box()) || qv_constraints(*picker->box())->empty())
        << "uninstalled until the constraints are updated";
    layOut(*picker);
    EXPECT_EQ(picker->box()->frame(), box);
    EXPECT_EQ(picker->slider()->frame(), slider);
    EXPECT_EQ(events.take(), "");
}

// ---- the GPU box picker with its hue strip ---------------------------------------------------

TEST_F(BoxPickerTest, AColourSetBeforeTheFirstLayoutIsReportedAtOnceAndTheLastOneIsShown) {
    auto picker = QVBoxColorPickerWithHueSlider::make();
    Events events;
    events.attach(*picker);
    EXPECT_FALSE(picker->isReady());
    EXPECT_EQ(picker->hue(), 0);
    picker->setColor(pf::Color::rgba(1, 0, 0), true);
    const pf::Color last = pf::Color::fromHSB(0.6, 0.5, 0.8);
    picker->setColor(last, true);
    EXPECT_NEAR(picker->hue(), 0.6, 1e-6);
    EXPECT_NEAR(picker->saturation(), 0.5, 1e-6);
    EXPECT_NEAR(picker->brightness(), 0.8, 1e-6);
    show(picker);
    EXPECT_TRUE(picker->isReady());
    EXPECT_FALSE(picker->colorToSet());
    EXPECT_TRUE(picker->currentColorSimilarToColor(last));
    EXPECT_NEAR(picker->boxPosition().x, 0.5, 1e-6);
    EXPECT_NEAR(picker->boxPosition().y, 0.2, 1e-6);
    EXPECT_TRUE(picker->boxMarker()->animationKeys().empty()) << "shown without animation";
    EXPECT_EQ(events.take(), "");
}

TEST_F(BoxPickerTest, ColoursSetByCodeMoveThePickerSilentlyAndASimilarColourMovesNothing) {
    auto picker = QVBoxColorPickerWithHueSlider::make();
    Events events;
    events.attach(*picker);
    show(picker);
    picker->setColor(pf::Color::fromHSB(0.4, 0.9, 0.6), true);
    EXPECT_NEAR(picker->hue(), 0.4, 1e-6);
    EXPECT_EQ(events.take(), "") << "animated, and still silent";

    // A grey: the hue goes to the start of the slider, the box to (0, 1 - grey).
    picker->setColor(pf::Color::grey(0.25), false);
    EXPECT_DOUBLE_EQ(picker->sliderPosition(), picker->sliderInset());
    EXPECT_NEAR(picker->boxPosition().x, 0, 1e-9);
    EXPECT_NEAR(picker->boxPosition().y, 0.75, 1e-6);
    // The user moves the hue; the same grey set again keeps it there.
    picker->setSliderPosition(0.7);
    picker->setColor(pf::Color::grey(0.25), false);
    EXPECT_DOUBLE_EQ(picker->sliderPosition(), 0.7);
    // A colour of the same bytes is similar too.
    picker->setColor(pf::Color::fromHSB(0.2, 0.5, 0.5), false);
    const pf::Point box = picker->boxPosition();
    const pf::Color near = picker->color();
    picker->setColor(pf::Color::rgba(near.red + 0.001, near.green, near.blue), false);
    EXPECT_EQ(picker->boxPosition(), box);
    EXPECT_EQ(events.take(), "C") << "only the user's slider move";

    // Positions and colours that are not numbers are refused: the markers stay where they were.
    const pf::Point before = picker->boxPosition();
    const double slid = picker->sliderPosition();
    const pf::Point marker = picker->boxMarker()->position();
    picker->setColor(pf::Color::rgba(std::nan(""), 0.2, 0.3), false);
    picker->setBoxPosition({std::nan(""), 0.5});
    picker->setSliderPosition(std::nan(""));
    EXPECT_EQ(picker->boxPosition(), before);
    EXPECT_EQ(picker->sliderPosition(), slid);
    EXPECT_EQ(picker->boxMarker()->position(), marker);
    EXPECT_TRUE(std::isfinite(picker->sliderMarker()->position().x));
    EXPECT_EQ(events.take(), "");

    // Marker colours follow the picked colour.
    picker->setColor(pf::Color::black(), false);
    EXPECT_EQ(picker->boxMarker()->borderColor(), pf::Color::grey(1, 0.3)) << "white on black";
    EXPECT_EQ(picker->boxTipMarker()->borderColor(), pf::Color::grey(1, 0.3));
    picker->setColor(pf::Color::fromHSB(0.5, 1, 1.0 / 3 + 0.01), false);
    EXPECT_EQ(picker->boxMarker()->borderColor(), pf::Color::grey(0, 0.3)) << "black from a third up";
    EXPECT_EQ(picker->boxTipMarker()->backgroundColor(), picker->color());
    EXPECT_EQ(picker->sliderTipMarker()->backgroundColor(), pf::Color::fromHSB(picker->hue(), 1, 1));
}

// RGB colours set by code land where colorsys puts their hue, saturation and value (the hue
// through the slider's inset mapping and back; the kit gives the components in single precision).
TEST_F(BoxPickerTest, ColoursSetByCodeReadBackAsColorsysHSV) {
    auto picker = QVBoxColorPickerWithHueSlider::make();
    show(picker);
    const std::vector<pf::Color> colours = {pf::Color::rgba(0.2, 0.4, 0.6),   pf::Color::rgba(1, 0, 0.01),
                                            pf::Color::rgba(0.5, 0.5, 0.5),   pf::Color::rgba(0, 1, 0),
                                            pf::Color::rgba(0.9, 0.85, 0.1),  pf::Color::rgba(0.3, 0, 0.7),
                                            pf::Color::rgba(0.02, 0.01, 0.03)};
    std::vector<std::string> questions;
    for (const pf::Color& c : colours) {
        char text[128];
        std::snprintf(text, sizeof text, "rgb %.17g %.17g %.17g", c.red, c.green, c.blue);
        questions.push_back(text);
    }
    const auto answers = askColorsys(questions);
    if (answers.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not available");
    ASSERT_EQ(answers.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(questions[i]);
        picker->setColor(colours[i], false);
        EXPECT_NEAR(picker->hue(), answers[i][0], 1e-6);
        EXPECT_NEAR(picker->saturation(), answers[i][1], 1e-6);
        EXPECT_NEAR(picker->brightness(), answers[i][2], 1e-6);
        // Single-precision components may tip a channel that falls on a half (0.1 x 255) by one.
        EXPECT_LE(qvtest::channelDistance(mv_cvVector(picker->color()), mv_cvVector(colours[i])), 1);
    }
}

TEST_F(BoxPickerTest, TheHueStripRunsThroughTheSliderMappingAlongTheSlider) {
    for (auto verticalClass : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool compact = verticalClass == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(compact ? "compact" : "regular");
        auto picker = QVBoxColorPickerWithHueSlider::make();
        show(picker, verticalClass);
        const auto& image = picker->slider()->image();
        ASSERT_TRUE(image);
        cv::Mat strip = image->mat();
        const double length = compact ? picker->slider()->bounds().size.height : picker->slider()->bounds().size.width;
        const int n = int(length * picker->contentScaleFactor());
        ASSERT_EQ(compact ? strip.rows : strip.cols, n);
        ASSERT_EQ(compact ? strip.cols : strip.rows, 1);
        if (compact) strip = strip.t();
        for (int k : {0, 1, n / 3, n / 2, n - 2, n - 1}) {
            const double hue = picker->sliderValueFromPosition(double(k) / (n - 1));
            EXPECT_EQ(strip.at<cv::Vec4b>(0, k), mv_cvVector(pf::Color::fromHSB(hue, 1, 1))) << k;
        }
        EXPECT_EQ(strip.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 0, 0, 255)) << "red at the start";
        EXPECT_EQ(strip.at<cv::Vec4b>(0, n - 1), cv::Vec4b(255, 0, 0, 255)) << "and at the end";
        // Another layout of the same length keeps the strip.
        layOut(*picker);
        EXPECT_EQ(picker->slider()->image(), image);

        // On screen: hue 0 (red) at the slider's start, a third of the way along green, a pure
        // hue under the slider marker's centre.
        advance(1.0 / 60);
        auto shot = window->renderImage();
        ASSERT_TRUE(shot.ok());
        qvtest::saveScreenshot((*shot)->mat(), compact ? "color_picker_compact" : "color_picker_regular");
        const double scale = window->contentScaleFactor();
        const pf::View& sliderView = *picker->slider();
        auto along = [&](double t) {
            const pf::Size sz = sliderView.bounds().size;
            const pf::Point p = sliderView.convertPointToView(
                compact ? pf::Point{sz.width / 2, t * sz.height} : pf::Point{t * sz.width, sz.height / 2}, nullptr);
            return qvtest::pixel(**shot, int(p.x * scale), int(p.y * scale));
        };
        EXPECT_LE(qvtest::channelDistance(along(0.01), cv::Vec4b(255, 0, 0, 255)), 40);
        EXPECT_LE(qvtest::channelDistance(along(1.0 / 3), cv::Vec4b(0, 255, 0, 255)), 12);
        EXPECT_LE(qvtest::channelDistance(along(2.0 / 3), cv::Vec4b(0, 0, 255, 255)), 12);
    }
}

// The box texture's 900 samples against colorsys, then the box on screen: at each texel's centre
// the GPU's stretched box shows that texel, with saturation growing to the right and brightness
// to the top, and the tip disc floating above the finger shows the picked colour.
TEST_F(BoxPickerTest, TheGPUBoxShowsTheHSBOfItsPositionsAndTheMarkersFollowTheFinger) {
    auto picker = QVBoxColorPickerWithHueSlider::make();
    show(picker);
    pf::TouchSynthesizer touches(window);
    // Pick a hue on the slider by touch.
    const pf::View& slider = *picker->slider();
    touches.touchDown(1, slider.convertPointToView({slider.bounds().size.width * 0.62, 3}, nullptr));
    touches.touchUp(1);
    const double hue = picker->hue();
    advance(1.0 / 60);
    ASSERT_TRUE(picker->boxTexture());
    EXPECT_FALSE(picker->shouldUpdateBox());

    const int side = QVBoxColorPickerWithHueSlider::BoxTextureSide;
    std::vector<std::string> questions;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) questions.push_back(hsvQuestion(hue, c / 29.0, 1 - r / 29.0));
    const auto answers = askColorsys(questions);
    cv::Mat samples;
    picker->boxTexture()->mappedImageForReading([&](const cv::Mat& m, bool) { samples = m.clone(); });
    ASSERT_EQ(samples.size(), cv::Size(side, side));
    if (!answers.empty()) {
        ASSERT_EQ(answers.size(), questions.size());
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) {
                const auto& a = answers[r * side + c];
                ASSERT_EQ(samples.at<cv::Vec4b>(r, c), cv::Vec4b(a[0], a[1], a[2], a[3])) << r << ", " << c;
            }
    }

    // Drag in the box to (0.7, 0.35) and keep the finger down so that the tip disc shows. The
    // box is drawn in a context left with blending, scissoring and culling on, and leaves it so.
    context->setBlendEnabled(true);
    context->setScissorTestEnabled(true);
    context->setScissorBox({0, 0, 2, 2});
    context->setFaceCullingEnabled(true);
    context->setClockwiseFrontFacingPolygons(!context->clockwiseFrontFacingPolygons());
    picker->setSliderPosition(picker->sliderPosition());
    ASSERT_TRUE(picker->shouldUpdateBox()) << "every slider setting redraws the box";
    const pf::View& box = *picker->box();
    const pf::Size size = box.bounds().size;
    touches.touchDown(2, box.convertPointToView({size.width * 0.3, size.height * 0.5}, nullptr));
    touches.touchMove(2, box.convertPointToView({size.width * 0.7, size.height * 0.35}, nullptr));
    advance(1.0);
    EXPECT_TRUE(context->blendEnabled());
    EXPECT_TRUE(context->scissorTestEnabled());
    EXPECT_TRUE(context->faceCullingEnabled());
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "color_picker_box_with_hue_slider");
    const double scale = window->contentScaleFactor();
    auto at = [&](pf::Point p) { return qvtest::pixel(**shot, int(p.x * scale), int(p.y * scale)); };

    for (int r : {2, 9, 16, 27})
        for (int c : {1, 12, 22, 28}) {
            const pf::Point centre =
                box.convertPointToView({(c + 0.5) / side * size.width, (r + 0.5) / side * size.height}, nullptr);
            const cv::Vec4b expected = mv_cvVector(pf::Color::fromHSB(hue, c / 29.0, 1 - r / 29.0));
            EXPECT_LE(qvtest::channelDistance(at(centre), expected), 3) << r << ", " << c;
        }
    // The tip disc (radius 24 with a 4-point border) 65 points above the finger shows the picked colour.
    const pf::Point finger = box.convertPointToView({size.width * 0.7, size.height * 0.35}, nullptr);
    EXPECT_LE(qvtest::channelDistance(at({finger.x, finger.y - 65}), mv_cvVector(picker->color())), 2);
    EXPECT_LE(qvtest::channelDistance(at({finger.x + 14, finger.y - 65}), mv_cvVector(picker->color())), 2);
    // The box marker's ring is 12 points around the finger: darker there than the box beneath.
    const cv::Vec4b ring = at({finger.x + 11, finger.y});
    const cv::Vec4b inside = at({finger.x + 6, finger.y});
    EXPECT_LT(int(ring[0]) + ring[1] + ring[2], int(inside[0]) + inside[1] + inside[2] - 30);
    touches.touchUp(2);
}

}  // namespace QVColorPickerTests
}  // namespace
