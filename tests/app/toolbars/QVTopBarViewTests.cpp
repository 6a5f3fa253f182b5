/*
 * Puts top bars into a shown window for chosen screen heights and size classes, then compares
 * button frames, reported keys, alphas and rendered pixels with expected values. Each test starts
 * with windowFor, adds a bar and runs layoutIfNeeded before it reads a frame. Expected button
 * positions come from expectedCentres, a separate calculation of the spacing rule that is itself
 * checked against written-out numbers. Presses travel as synthesized touches through the window
 * and the buttons to the bar's delegate, where Recorder keeps the keys in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/toolbars/bars/QVBadgeView.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/bars/QVTopBarView.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVTopBarViewTests {

class QVTopBarViewTest : public DeviceProfileFixture {
protected:
    // A window on a portrait phone screen of the height, in the given vertical size class.
    std::shared_ptr<pf::Window> windowFor(double height, pf::UserInterfaceSizeClass vertical) {
        // The profile is put in use before the window is made, because the window is built from
        // the main screen and the tests rely on its bounds matching the requested height.
        const pf::DeviceProfile p = profile(height, 2, vertical);
        use(p);
        auto window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();  // touches reach only the key window
        return window;
    }
    // Must stay declared before clockScope: members are initialised in declaration order, and the
    // scope is built from this pointer.
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
};

// Frames placed by the constraint solver, compared to a millionth of a point.
::testing::AssertionResult sameFrame(const pf::Rect& a, const pf::Rect& b) {
    // The largest of the four differences decides, so one edge or length that is off fails the
    // whole frame.
    const double d = std::max({std::abs(a.origin.x - b.origin.x), std::abs(a.origin.y - b.origin.y),
                               std::abs(a.size.width - b.size.width), std::abs(a.size.height - b.size.height)});
    if (d < 1e-6) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                         << a.size.height << ") is not (" << b.origin.x << ", " << b.origin.y << ", "
                                         << b.size.width << ", " << b.size.height << ")";
}

// Keeps the keys in the order of the presses, repeats included, so a test can check both the
// sequence and the count.
struct Recorder : QVMainTopBarViewDelegate {
    std::vector<QVMainTopBarButton> keys;
    void mainTopBarView(QVMainTopBarView&, QVMainTopBarButton key) override { keys.push_back(key); }
};

// The centres the bar must give, worked out along the bar from the gap formula.
std::vector<double> expectedCentres(const std::vector<double>& lengths, double barLength, bool edgeSpacing) {
    double total = 0;
    for (double l : lengths) total += l;
    // n buttons have n - 1 gaps between them, and n + 1 when both ends get one too. The 1.0 keeps
    // the sum in doubles, so subtracting from the unsigned size cannot wrap round.
    const double gaps = edgeSpacing ? lengths.size() + 1.0 : lengths.size() - 1.0;
    // Goes negative when the buttons are longer than the bar. For three of 45 on 100 it is (100 -
    // 135) / 2 = -17.5, which gives overlapping buttons with centres 23, 50 and 78.
    const double gap = (barLength - total) / gaps;
    std::vector<double> centres;
    double start = edgeSpacing ? gap : 0;
    for (double l : lengths) {
        // Only the centre is rounded; start keeps its fraction, so rounding errors do not add up
        // along the bar. Halves round away from zero: a first button of 59 has its centre at 29.5,
        // which becomes 30.
        centres.push_back(std::round(start + l / 2));
        start += l + gap;
    }
    return centres;
}

TEST_F(QVTopBarViewTest, ButtonsAreSpacedEquallyInARowAndInAColumn) {
    struct Case {
        std::vector<double> lengths;
        double barLength;
        bool edgeSpacing;
    };
    const std::vector<Case> cases = {
        {{44, 44, 44}, 228, false},  // the main top bar's group on a 568-point phone: 22, 114, 206
        {{44, 44, 44}, 291, false}, {{44, 44, 44, 44}, 320, true}, {{59, 30, 44}, 251, false},
        {{44, 44}, 265, true},      {{45, 45, 45}, 100, false},  // buttons wider than the bar overlap
    };
    // The same cases run twice: a regular vertical size class must give a row, a compact one a
    // column. The lengths are then widths or heights, with 44 points across the bar in both.
    for (auto vertical : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool row = vertical == pf::UserInterfaceSizeClass::Regular;
        auto window = windowFor(568, vertical);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (row ? "row " : "column ") << c.barLength << " edge " << c.edgeSpacing
                                              << " n " << c.lengths.size());
            QVTopBarView::Buttons buttons;
            for (double l : c.lengths)
                buttons.push_back(pf::Button::make(pf::ButtonType::Custom,
                                                   row ? pf::Rect::make(0, 0, l, 44) : pf::Rect::make(0, 0, 44, l)));
            auto bar = QVTopBarView::initWithButtons(buttons);
            bar->setFrame(row ? pf::Rect::make(0, 0, c.barLength, 44) : pf::Rect::make(0, 0, 44, c.barLength));
            bar->setEdgeSpacing(c.edgeSpacing);
            window->addSubview(bar);
            // Frames are read after this call, since the bar's size and edge spacing were set
            // after its buttons were given.
            window->layoutIfNeeded();
            const std::vector<double> centres = expectedCentres(c.lengths, c.barLength, c.edgeSpacing);
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const pf::Rect f = buttons[i]->frame();
                if (row) {
                    // An exact comparison, without the tolerance of sameFrame: the bar has to
                    // arrive at the same whole number as the rounded formula.
                    EXPECT_EQ(f.origin.x + f.size.width / 2, centres[i]) << "button " << i;
                    EXPECT_EQ(f.origin.y + f.size.height / 2, 22);
                    EXPECT_EQ(f.size.width, c.lengths[i]);  // sizes stay
                } else {
                    // A column runs from the top down from the last button to the first.
                    const std::size_t fromTop = buttons.size() - 1 - i;
                    // The lengths are reversed before the calculation instead of mirroring the
                    // row's result, because rounding works from the top. For {59, 30, 44} on 251,
                    // the 59-point button is last from the top with its centre at 221.5, rounded
                    // to 222; mirroring the row's 30 would give 221.
                    std::vector<double> reversed(c.lengths.rbegin(), c.lengths.rend());
                    const double y = expectedCentres(reversed, c.barLength, c.edgeSpacing)[fromTop];
                    EXPECT_EQ(f.origin.y + f.size.height / 2, y) << "button " << i;
                    EXPECT_EQ(f.origin.x + f.size.width / 2, 22);
                }
            }
            // The window is shared by the cases of one direction, so each bar leaves before the
            // next is added.
            bar->removeFromSuperview();
        }
    }
    // Three 44-point buttons spread over a 228-point group: centres at 22, 114 and 206.
    EXPECT_EQ(expectedCentres({44, 44, 44}, 228, false), (std::vector<double>{22, 114, 206}));
}

TEST_F(QVTopBarViewTest, ReplacingButtonsRemovesTheOldOnesAndOneButtonSitsAtTheStart) {
    auto window = windowFor(667, pf::UserInterfaceSizeClass::Regular);
    auto old1 = pf::Button::make(pf::ButtonType::Custom, pf::Rect::make(0, 0, 44, 44));
    auto old2 = pf::Button::make(pf::ButtonType::Custom, pf::Rect::make(0, 0, 44, 44));
    auto bar = QVTopBarView::initWithButtons({old1, old2});
    bar->setFrame(pf::Rect::make(0, 0, 200, 44));
    window->addSubview(bar);
    // The bar takes its buttons as direct subviews, which is what makes the superview checks after
    // the replacement meaningful.
    EXPECT_EQ(old1->superview().get(), bar.get());
    auto only = pf::Button::make(pf::ButtonType::Custom, pf::Rect::make(0, 0, 30, 44));
    bar->setButtons({only});
    EXPECT_FALSE(old1->superview());
    EXPECT_FALSE(old2->superview());
    ASSERT_EQ(bar->subviews().size(), 1u);
    window->layoutIfNeeded();
    // A single button has no neighbour to be spaced from. It starts at 0, so its centre is 30 / 2
    // = 15 and not the middle of the 200-point bar.
    EXPECT_EQ(only->center().x, 15);
    // An empty list is valid: it removes the last button, and layout must still run with nothing
    // to space.
    bar->setButtons({});
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->subviews().empty());
    // Touches between buttons pass through the bar.
    bar->setButtons({only});
    window->layoutIfNeeded();
    // Both points lie within the 200-point bar, but the button covers just 0 to 30. So 10 is
    // accepted and 150 refused, which lets a view behind the bar have the touch.
    EXPECT_TRUE(bar->pointInside(pf::Point{10, 20}, nullptr));
    EXPECT_FALSE(bar->pointInside(pf::Point{150, 20}, nullptr));
}

TEST_F(QVTopBarViewTest, MainTopBarReportsPressesByKeyAndLaysOutBothWays) {
    struct Case {
        double height;
        double group;
    };
    for (const Case& c : {Case{568, 228}, Case{667, 265}, Case{736, 291}, Case{480, 228}}) {
        SCOPED_TRACE(c.height);
        auto window = windowFor(c.height, pf::UserInterfaceSizeClass::Regular);
        // Asked without a bar instance, so the answer has to follow the profile that windowFor has
        // just put in use.
        EXPECT_EQ(QVMainTopBarView::subTopBarWidth(), c.group);
        auto bar = QVMainTopBarView::make(pf::Rect::make(0, 0, window->bounds().size.width, 44));
        window->addSubview(bar);
        auto recorder = std::make_shared<Recorder>();
        bar->setDelegate(recorder);
        window->layoutIfNeeded();
        const double width = window->bounds().size.width;
        // The group sits against the right edge, while the product button stands alone at the
        // left, outside the group.
        EXPECT_TRUE(sameFrame(bar->topBarView()->frame(), pf::Rect::make(width - c.group, 0, c.group, 44)));
        EXPECT_TRUE(sameFrame(bar->buttons().at(QVMainTopBarButtonProduct)->frame(), pf::Rect::make(0, 0, 44, 44)));
        // The camera, share and menu buttons, 44 points wide, spread over the group.
        const std::vector<double> centres = expectedCentres({44, 44, 44}, c.group, false);
        for (QVMainTopBarButton key : {QVMainTopBarButtonCamera, QVMainTopBarButtonShare, QVMainTopBarButtonMenu}) {
            const auto& button = bar->buttons().at(key);
            EXPECT_EQ(button->superview(), bar->topBarView());
            // The centre is in the group's coordinates, as the group is the superview. Keys of
            // grouped buttons start at 1, hence the index key - 1.
            EXPECT_EQ(button->center().x, centres[key - 1]) << key;
        }

        pf::TouchSynthesizer touches(window);
        // Taps the middle of a button by way of window coordinates, so the touch has to find its
        // view by hit testing. The run loop is then drained so that queued work is done before the
        // recorder is read.
        auto tapButton = [&](QVMainTopBarButton key) {
            const auto& button = bar->buttons().at(key);
            const pf::Size size = button->bounds().size;
            touches.tap(button->convertPointToView(pf::Point{size.width / 2, size.height / 2}, nullptr));
            pf::RunLoop::main()->runUntilIdle();
        };
        tapButton(QVMainTopBarButtonShare);
        tapButton(QVMainTopBarButtonProduct);
        tapButton(QVMainTopBarButtonMenu);
        EXPECT_EQ(recorder->keys, (std::vector<QVMainTopBarButton>{2, 0, 3}));
        // A disabled button looks it: its icon is drawn dimmed, the others as they were.
        const auto iconBrightness = [&](QVMainTopBarButton key) {
            auto drawn = window->renderImage();
            // An ASSERT cannot be used in a lambda that returns a value, so a failed rendering is
            // reported here and the next line leaves before the result is dereferenced.
            EXPECT_TRUE(drawn.ok());
            if (!drawn.ok()) return 0.0;
            const auto& button = bar->buttons().at(key);
            const pf::Rect r = button->convertRectToView(button->bounds(), nullptr);
            const cv::Mat& m = (*drawn)->mat();
            // Pixels per point, taken from the rendered width, so the sampling works at any screen
            // scale.
            const double s = double(m.cols) / window->bounds().size.width;
            // The rectangle has to lie inside the image, because at() does not check its range in
            // release builds.
            const cv::Rect px(int(r.origin.x * s), int(r.origin.y * s), int(r.size.width * s), int(r.size.height * s));
            double brightest = 0;
            for (int y = px.y; y < px.y + px.height; ++y)
                for (int x = px.x; x < px.x + px.width; ++x) {
                    const cv::Vec4b p = m.at<cv::Vec4b>(y, x);
                    // The mean of the three colour channels does not depend on their order; the
                    // fourth channel is left out.
                    brightest = std::max(brightest, (p[0] + p[1] + p[2]) / 3.0);
                }
            return brightest;
        };
        // Both values are measured while the buttons are enabled, as they are the reference for
        // the comparisons after disabling.
        const double shareEnabled = iconBrightness(QVMainTopBarButtonShare);
        const double menuEnabled = iconBrightness(QVMainTopBarButtonMenu);
        bar->disableButton(QVMainTopBarButtonShare);
        EXPECT_LT(iconBrightness(QVMainTopBarButtonShare), shareEnabled * 0.6);
        EXPECT_EQ(iconBrightness(QVMainTopBarButtonMenu), menuEnabled);
        tapButton(QVMainTopBarButtonShare);
        // The tap on the disabled button added nothing to the three earlier keys. Enabling it
        // again makes the same tap count as the fourth.
        EXPECT_EQ(recorder->keys.size(), 3u);
        bar->enableButton(QVMainTopBarButtonShare);
        tapButton(QVMainTopBarButtonShare);
        EXPECT_EQ(recorder->keys.size(), 4u);
    }
}

// The column runs from the last button down to the first, so the menu button has the top end and
// the camera button the bottom end of the 265-point group. The product button stays outside the
// group at the other end of the bar.
TEST_F(QVTopBarViewTest, InACompactHeightTheMenuIsOnTopAndTheProductButtonAtTheBottom) {
    auto window = windowFor(667, pf::UserInterfaceSizeClass::Compact);
    const double height = window->bounds().size.height;
    auto bar = QVMainTopBarView::make(pf::Rect::make(0, 0, 44, height));
    window->addSubview(bar);
    window->layoutIfNeeded();
    EXPECT_TRUE(sameFrame(bar->topBarView()->frame(), pf::Rect::make(0, 0, 44, 265)));
    const auto& buttons = bar->buttons();
    EXPECT_TRUE(sameFrame(buttons.at(QVMainTopBarButtonProduct)->frame(), pf::Rect::make(0, height - 44, 44, 44)));
    EXPECT_EQ(buttons.at(QVMainTopBarButtonMenu)->center().y, 22);
    // The last centre lies half a button above the group's end: 265 - 22 = 243.
    EXPECT_EQ(buttons.at(QVMainTopBarButtonCamera)->center().y, 265 - 22);
    EXPECT_LT(buttons.at(QVMainTopBarButtonShare)->center().y, buttons.at(QVMainTopBarButtonCamera)->center().y);
}

TEST_F(QVTopBarViewTest, HighlightsBadgesAndForeignButtons) {
    auto window = windowFor(568, pf::UserInterfaceSizeClass::Regular);
    auto bar = QVMainTopBarView::make(pf::Rect::make(0, 0, 320, 44));
    bar->setBackgroundColor(qv_backgroundColor());
    window->addSubview(bar);
    bar->highlightButton(QVMainTopBarButtonMenu);
    for (const auto& [key, button] : bar->buttons())
        EXPECT_EQ(button->alpha(), key == QVMainTopBarButtonMenu ? 1.0 : 0.3) << key;
    bar->highlightButton(7);  // no such key: every button dims
    for (const auto& [key, button] : bar->buttons()) EXPECT_EQ(button->alpha(), 0.3) << key;
    // Lifts the product button out of the dimming again, so that the badge colour sampled further
    // down is seen at full strength.
    bar->highlightButton(QVMainTopBarButtonProduct);

    const auto& product = bar->buttons().at(QVMainTopBarButtonProduct);
    EXPECT_TRUE(product->badgeView()->backgroundView()->isHidden());
    bar->badgeButton(QVMainTopBarButtonProduct, 5);
    bar->badgeButton(9, 4);  // reaches no button
    EXPECT_EQ(product->badgeCount(), 5u);
    EXPECT_EQ(product->badgeView()->badgeCountLabel()->text(), "5");
    window->layoutIfNeeded();
    // The badge's left edge 10 points left of the button's right edge, centre 9 above the button's.
    const pf::Rect badge = product->badgeView()->frame();
    // The button is 44 high, so its centre is at 22 and the badge's at 13. A tolerance is used
    // because the position is not rounded to a whole point.
    EXPECT_NEAR(badge.origin.y + badge.size.height / 2, 22 - 9, 1e-6);

    // Pressing the button shows the badge's highlighted look.
    product->setHighlighted(true);
    EXPECT_TRUE(product->badgeView()->isHighlighted());
    product->setHighlighted(false);

    auto shot = bar->snapshotImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "QVMainTopBarView-badged");
    // Inside the badge's left cap, beside its digit: the main screen colour of its fill.
    const auto& pill = product->badgeView()->backgroundView();
    // The point is converted to the bar's coordinates because the snapshot is of the bar, not of
    // the window.
    const pf::Point capInside = pill->convertPointToView(pf::Point{5, pill->bounds().size.height / 2}, bar.get());
    const double scale = (*shot)->mat().cols / 320.0;
    const cv::Vec4b fill =
        qvtest::pixel(**shot, static_cast<int>(capInside.x * scale), static_cast<int>(capInside.y * scale));
    const pf::Color expected = qv_mainScreenColor();
    // The channels are compared in red, green, blue order, scaled from 0..1 to 0..255, with 3
    // levels allowed for rounding and blending.
    EXPECT_NEAR(fill[0], expected.red * 255, 3);
    EXPECT_NEAR(fill[1], expected.green * 255, 3);
    EXPECT_NEAR(fill[2], expected.blue * 255, 3);

    // A count of zero hides the pill again, as before the first badge.
    bar->badgeButton(QVMainTopBarButtonProduct, 0);
    EXPECT_TRUE(product->badgeView()->backgroundView()->isHidden());

    // A button the bar does not own.
    auto stranger = QVBadgedTopBarButton::make(QVMainTopBarView::buttonFrame());
    EXPECT_THROW(static_cast<void>(bar->keyForButton(*stranger)), MVException);
    EXPECT_EQ(bar->keyForButton(*bar->buttons().at(QVMainTopBarButtonShare)), QVMainTopBarButtonShare);
}

// The badge view had no width of its own, so the solver left it free and chose a negative one:
// the frame then began at -12 with the pill outside the button on the left.
TEST_F(QVTopBarViewTest, TheBadgeStartsTenPointsLeftOfTheButtonsRightEdge) {
    auto window = windowFor(568, pf::UserInterfaceSizeClass::Regular);
    auto bar = QVMainTopBarView::make(pf::Rect::make(0, 0, 320, 44));
    window->addSubview(bar);
    bar->badgeButton(QVMainTopBarButtonProduct, 5);
    window->layoutIfNeeded();
    const auto& product = bar->buttons().at(QVMainTopBarButtonProduct);
    const pf::Rect badge = product->badgeView()->frame();
    // The expected left edge is 44 - 10 = 34 in the button's coordinates, so the badge may reach
    // past the button's right edge.
    EXPECT_NEAR(badge.origin.x, 44 - 10, 1e-6);
    EXPECT_NEAR(badge.midY(), 22 - 9, 1e-6);
    // The pill drawn for the count starts at the same edge, so the badge shows where it is pinned.
    const auto& pill = product->badgeView()->backgroundView();
    // Checks the pill as well as the badge view's frame, since the pill is what is drawn and could
    // sit elsewhere inside that view.
    const pf::Point pillOrigin = pill->convertPointToView(pf::Point{0, 0}, product.get());
    EXPECT_NEAR(pillOrigin.x, 44 - 10, 1e-6);
    // Half of kBadgeSide is added to get from the pill's top to its centre, which relies on the
    // pill being kBadgeSide high.
    EXPECT_NEAR(pillOrigin.y + QVBadgeView::kBadgeSide / 2, 22 - 9, 1e-6);
}

}  // namespace QVTopBarViewTests
}  // namespace
