// The tool tip view's layout beside python3-kiwisolver solving the same constraint set (with the
// label's and buttons' natural sizes held at their hugging and compression priorities), its touch
// areas, and the attributed text's bold runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/foundation/appearance/QVFonts.h"
#include "app/tutorials/QVToolTipModel.h"
#include "app/tutorials/QVToolTipView.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "platform/graphics/TextLayout.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/platform/ui/layout/SolverOracle.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVToolTipViewTests_ {

// Registers the tutorial classes before converting, so the adapter has them when it builds the
// model. The JSON has to be well formed, because the parse result is dereferenced as it comes. A
// conversion that fails records a test failure showing the JSON and gives null, which is why
// callers assert on the pointer before they use it.
std::shared_ptr<QVToolTipModel> modelFrom(const std::string& json) {
    QVTutorialsRegisterClasses();
    auto model = pf::JsonModelAdapter::modelFromJson<QVToolTipModel>(*pf::Json::parse(json));
    EXPECT_TRUE(model.ok()) << json;
    return model.ok() ? *model : nullptr;
}

// Holds the parent together with the tip view, so the parent outlives laidOut() and a test can
// still hit-test through it.
struct Laid {
    std::shared_ptr<pf::View> parent;
    std::shared_ptr<QVToolTipView> view;
};

// Presents the tip in a bare parent and forces the layout pass at once, so frames can be read
// without running the loop. With the default size the tip view ends up at y 44 and is 579 points
// high.
Laid laidOut(const QVToolTipModel& model, pf::Size size = {375, 623}) {
    Laid laid;
    laid.parent = pf::View::make(pf::Rect::make(0, 0, size.width, size.height));
    laid.view = QVToolTipView::initWithModel(model);
    laid.view->presentIn(laid.parent);
    laid.parent->layoutIfNeeded();
    return laid;
}

// Our priorities as kiwisolver strengths, levels a thousand times apart.
std::string strength(double priority) {
    // Kiwisolver weighs errors by strength, so the thousandfold gaps keep a lower level from
    // outvoting a higher one. The tests run from the top down: 750 gives 1e8, 250 gives 1e5, 249
    // gives 1e2 and 100 falls through to 0.1. 'required' carries its own quotes because the result
    // is pasted into Python source, where it must be a string literal.
    if (priority >= 1000) return "'required'";
    if (priority >= 750) return "1e8";
    if (priority >= 250) return "1e5";
    if (priority >= 249) return "1e2";
    return "0.1";
}

// The constraint set of the bubble, label, icon and buttons, written out for kiwisolver in the
// tool tip view's coordinates.
std::string kiwiScript(const QVToolTipView& view, bool top, bool fullWidth, bool icon, const std::string& dismiss,
                       const std::string& follow) {
    std::ostringstream s;
    // Seventeen digits carry a double through text unchanged; the stream's default of six would
    // round the sizes handed to the solver.
    s.precision(17);
    const pf::Rect bounds = view.bounds();
    // Each item has four variables: x, y, width and height. Right and bottom edges and centres are
    // expressions over those, so they add no unknowns. In add(), `c | s` attaches the strength to
    // the constraint.
    s << "from kiwisolver import Variable, Solver\nS = Solver()\nV = {}\n"
         "def item(n):\n"
         "    V[n] = [Variable(n + c) for c in 'xywh']\n"
         "def L(n): return V[n][0]\n"
         "def T(n): return V[n][1]\n"
         "def W(n): return V[n][2]\n"
         "def H(n): return V[n][3]\n"
         "def R(n): return V[n][0] + V[n][2]\n"
         "def B(n): return V[n][1] + V[n][3]\n"
         "def CX(n): return V[n][0] + V[n][2] / 2\n"
         "def CY(n): return V[n][1] + V[n][3] / 2\n"
         "def add(c, s): S.addConstraint(c | s)\n"
         "for n in ('bubble', 'label', 'icon', 'dismiss', 'follow'): item(n)\n";
    s << "VW, VH = " << bounds.size.width << ", " << bounds.size.height << "\n";
    // Turns a natural size into two inequalities per axis: "at most" at the hugging priority and
    // "at least" at the compression priority. Stretching and squeezing a view can then cost
    // different amounts. The numbers come from the laid-out view, so both solvers work from the
    // same text measurements.
    const auto natural = [&](const std::string& name, const pf::View& v) {
        const pf::Size size = v.intrinsicContentSize();
        // A negative size means the view has no natural size on that axis, so nothing is emitted
        // for it.
        if (size.width >= 0)
            s << "add(W('" << name << "') <= " << size.width << ", " << strength(v.contentHuggingPriority(pf::LayoutAxis::Horizontal))
              << ")\nadd(W('" << name << "') >= " << size.width << ", "
              << strength(v.contentCompressionResistancePriority(pf::LayoutAxis::Horizontal)) << ")\n";
        if (size.height >= 0)
            s << "add(H('" << name << "') <= " << size.height << ", " << strength(v.contentHuggingPriority(pf::LayoutAxis::Vertical))
              << ")\nadd(H('" << name << "') >= " << size.height << ", "
              << strength(v.contentCompressionResistancePriority(pf::LayoutAxis::Vertical)) << ")\n";
    };
    // The icon is left out here because its size is fixed further down, at 44 or 0.
    natural("label", *view.labelView());
    natural("dismiss", *view.dismissButton());
    natural("follow", *view.followButton());
    const std::string req = "'required'", low = strength(250);
    // Without this pin, only the weak centring below decides where the bubble sits vertically.
    if (top) s << "add(T('bubble') == 0, " << req << ")\n";
    // The label's top inset and the shared centre line are both required, so the bubble is always
    // the label's height plus 30. At the minimum height of 64 the label is therefore 34 tall. A
    // 44-point icon centred in 64 has exactly 10 above it; in a taller bubble, or with a
    // zero-height icon, that 10 cannot hold, so it is only a low-strength wish.
    s << "add(L('bubble') == L('label') - 15, " << req << ")\n"
      << "add(R('bubble') == R('icon') + 10, " << req << ")\n"
      << "add(T('bubble') == T('label') - 15, " << req << ")\n"
      << "add(T('bubble') == T('icon') - 10, " << low << ")\n"
      << "add(H('bubble') >= 64, " << req << ")\n"
      << "add(B('bubble') >= B('label') + 15, " << req << ")\n"
      << "add(B('bubble') == B('label') + 15, " << low << ")\n"
      << "add(L('bubble') >= 0, " << req << ")\nadd(T('bubble') >= 0, " << req << ")\n"
      << "add(R('bubble') <= VW, " << req << ")\nadd(B('bubble') <= VH, " << req << ")\n";
    if (fullWidth) s << "add(L('bubble') == 0, " << req << ")\nadd(R('bubble') == VW, " << req << ")\n";
    // Centring has the weakest strength, so the top pin and the full-width edges win over it. The
    // gap between label and icon must be at least 15, but being exactly 15 has priority 249, just
    // under 250. In a full-width bubble the spare width can thus go into the gap instead of
    // stretching a label that hugs at 250 or more.
    s << "add(CX('bubble') == VW / 2, " << strength(100) << ")\nadd(CY('bubble') == VH / 2, " << strength(100) << ")\n"
      << "add(CY('label') == CY('bubble'), " << req << ")\n"
      << "add(L('icon') >= R('label') + 15, " << req << ")\n"
      << "add(L('icon') == R('label') + 15, " << strength(249) << ")\n"
      << "add(W('icon') == " << (icon ? 44 : 0) << ", " << req << ")\nadd(H('icon') == " << (icon ? 44 : 0) << ", " << req << ")\n"
      << "add(CY('icon') == CY('bubble'), " << req << ")\n"
      << "add(T('dismiss') == B('bubble'), " << req << ")\nadd(T('follow') == B('bubble'), " << req << ")\n"
      << "add(H('dismiss') == 32, " << req << ")\nadd(H('follow') == 32, " << req << ")\n"
      << "add(R('dismiss') == R('bubble'), " << req << ")\nadd(L('follow') == L('bubble'), " << req << ")\n"
      << "add(R('follow') == L('dismiss'), " << req << ")\n";
    // The follow button ends where the dismiss button starts, so the two widths always add up to
    // the bubble's. With both texts a 375-point bubble splits into 187.5 each; with one text the
    // other button shrinks to 0. The last branch also covers two empty texts, leaving the whole
    // width to the follow button.
    if (!dismiss.empty() && !follow.empty()) s << "add(W('dismiss') == W('follow'), " << req << ")\n";
    else if (!dismiss.empty()) s << "add(W('follow') == 0, " << req << ")\n";
    else s << "add(W('dismiss') == 0, " << req << ")\n";
    // Variables get their solved values only in updateVariables(), so it has to precede the
    // printing. Each output line is a name and four numbers, the form solveWithKiwi() reads back.
    s << "S.updateVariables()\n"
         "for n in ('bubble', 'label', 'icon', 'dismiss', 'follow'):\n"
         "    print(n, ' '.join(repr(v.value()) for v in V[n]))\n";
    return s.str();
}

// Runs the script and returns the frames by item name. An empty map stands for no interpreter, a
// pipe that did not open or a non-zero exit; `output` then holds whatever Python printed, for the
// caller's message.
std::map<std::string, pf::Rect> solveWithKiwi(const std::string& script, std::string& output) {
    std::map<std::string, pf::Rect> frames;
    const auto python = qvtest::kiwiPython();
    if (!python) return frames;
    qvtest::TemporaryDirectory folder("quarvel-tooltip-kiwi");
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before Python opens it. The folder object must live until the function returns, as the
    // child reads from it.
    std::ofstream(folder.path() / "layout.py") << script;
    // Standard error is merged into the pipe so that a Python traceback ends up in `output`.
    std::FILE* pipe = ::popen((*python + " '" + (folder.path() / "layout.py").string() + "' 2>&1").c_str(), "r");
    if (!pipe) return frames;
    char buffer[4096];
    // The pipe is read to its end before pclose(), so the child can write everything and its exit
    // status tells about the script alone.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (::pclose(pipe) != 0) return frames;
    std::istringstream lines(output);
    std::string name;
    double x, y, w, h;
    while (lines >> name >> x >> y >> w >> h) frames[name] = pf::Rect::make(x, y, w, h);
    return frames;
}

class QVToolTipViewTest : public ::testing::Test {
protected:
    // Work a presentation left queued is run here, under this test's clock, so it does not reach
    // the next test.
    void TearDown() override { EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle()); }
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    // Declared after `clock` because members are initialised in order and the scope takes the
    // finished clock. Time then moves only when a test advances it.
    pf::SharedClockScope clockScope{clock};
};

TEST_F(QVToolTipViewTest, FramesMatchKiwisolverOnTheSameConstraints) {
    struct Case {
        std::string name;
        std::string json;
        // These flags repeat for the solver script what the JSON asks of the view, so the two must
        // be changed together. A case that leaves out "fullWidth" or "position" relies on the
        // model's defaults, full width and top.
        bool top, fullWidth, icon;
    };
    const std::vector<Case> cases = {
        {"one line, no icon, as wide as its text",
         R"({"text": "Drag on the photo", "fullWidth": false})", true, false, false},
        {"one line with an icon, full width, centred",
         R"({"text": "Tap <b>Compare</b>", "icon": "ToolTipIconCompare", "position": "QVToolTipPositionCenter"})", false,
         true, true},
        {"the follow button alone", R"({"text": "Short", "dismissText": "", "followText": "More", "fullWidth": false})",
         true, false, false},
        {"both buttons", R"({"text": "Both buttons here", "followText": "Show me"})", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = modelFrom(c.json);
        ASSERT_TRUE(model);
        auto laid = laidOut(*model);
        QVToolTipView& view = *laid.view;
        EXPECT_EQ(view.frame(), pf::Rect::make(0, 44, 375, 623 - 44));
        const std::map<std::string, pf::Rect> ours = {{"bubble", view.backgroundView()->frame()},
                                                      {"label", view.labelView()->frame()},
                                                      {"icon", view.iconView()->frame()},
                                                      {"dismiss", view.dismissButton()->frame()},
                                                      {"follow", view.followButton()->frame()}};
        // The cases the layout promises, whatever the reference says.
        const pf::Rect bubble = ours.at("bubble");
        if (!c.icon && !c.fullWidth) {
            // 15 gap + 0 icon + 10 margin; a full-width bubble leaves the short label at its own width.
            EXPECT_NEAR(bubble.maxX() - ours.at("label").maxX(), 25, 0.5);
        }
        // 64 is the minimum height: a line up to 34 points tall plus 15 above and below does not
        // exceed it.
        EXPECT_NEAR(bubble.size.height, 64, 0.5);  // one line
        EXPECT_NEAR(ours.at("label").midY(), bubble.midY(), 0.5);
        if (c.top) {
            EXPECT_NEAR(bubble.minY(), 0, 0.5);
        }
        EXPECT_NEAR(ours.at("dismiss").minY(), bubble.maxY(), 0.5);
        EXPECT_NEAR(ours.at("dismiss").maxX(), bubble.maxX(), 0.5);
        EXPECT_NEAR(ours.at("follow").minX(), bubble.minX(), 0.5);
        // An empty dismiss text gives its button no width, and the follow button spans the bubble.
        if (model->dismissText()->empty()) {
            EXPECT_NEAR(ours.at("dismiss").size.width, 0, 0.5);
            EXPECT_NEAR(ours.at("follow").size.width, bubble.size.width, 0.5);
        }

        std::string output;
        // The script can be written only after layout, since it reads the view's bounds and
        // natural sizes.
        const auto kiwi = solveWithKiwi(
            kiwiScript(view, c.top, c.fullWidth, c.icon, model->dismissText().value_or(""), model->followText().value_or("")),
            output);
        if (kiwi.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with kiwisolver is not available: " << output);
        for (const auto& [name, frame] : ours) {
            ASSERT_TRUE(kiwi.count(name)) << output;
            const pf::Rect& k = kiwi.at(name);
            EXPECT_NEAR(frame.minX(), k.minX(), 0.5) << name << "\n" << output;
            EXPECT_NEAR(frame.minY(), k.minY(), 0.5) << name;
            EXPECT_NEAR(frame.size.width, k.size.width, 0.5) << name;
            EXPECT_NEAR(frame.size.height, k.size.height, 0.5) << name;
        }
    }
}

// Tips of several lines, the shipped ones among them, on a phone and a narrow screen: the label is
// as tall as its wrapped lines at the width it got, every mark of their ink lies inside the label
// (a layer draws nothing outside its bounds) and the label inside the bubble.
TEST_F(QVToolTipViewTest, WrappedTextIsDrawnWholeInsideTheBubble) {
    std::vector<std::pair<std::string, std::shared_ptr<QVToolTipModel>>> tips;
    for (const auto& context : QVToolTipsBehavior::readToolTips())
        if (context->tipModel()) tips.emplace_back(context->key(), context->tipModel());
    // With an empty list the loops below would pass without checking anything.
    ASSERT_FALSE(tips.empty()) << "no shipped tool tips were read";
    tips.emplace_back("long, with an icon",
                      modelFrom(R"({"text": "Press and hold <b>Compare</b> to see your photo without the change; <b>Undo</b> takes the last step back.", "icon": "ToolTipIconCompare"})"));
    for (const pf::Size screen : {pf::Size{375, 623}, pf::Size{320, 524}})
        for (const auto& [key, model] : tips) {
            SCOPED_TRACE(key + " at " + std::to_string(int(screen.width)) + " points");
            ASSERT_TRUE(model);
            auto laid = laidOut(*model, screen);
            const pf::Label& label = *laid.view->labelView();
            const pf::Rect frame = label.frame();
            // Breaks the label's text again at the width the label received, giving a measure that
            // does not depend on the label's own height.
            const pf::TextLayout layout(label.attributedText(), frame.width());
            ASSERT_FALSE(layout.lines().empty());
            EXPECT_GE(frame.height() + 0.5, layout.size().height) << "the label is shorter than its lines";
            // The lines are centred in the label as it draws them.
            const double top = std::round((frame.height() - layout.size().height) / 2);
            // Ink bounds are relative to the text layout, so they are moved down by the centring
            // offset: a 40-point label with 34 points of lines shifts them by 3.
            const pf::Rect ink = layout.inkBounds().offsetBy(0, top);
            EXPECT_GE(ink.minY(), -0.5) << "the first line is cut at its top";
            EXPECT_LE(ink.maxY(), frame.height() + 0.5) << "the last line is cut at its bottom";
            EXPECT_LE(ink.maxX(), frame.width() + 0.5);
            const pf::Rect bubble = laid.view->backgroundView()->frame();
            EXPECT_GE(frame.minY(), bubble.minY());
            EXPECT_LE(frame.maxY(), bubble.maxY());
        }
}

TEST_F(QVToolTipViewTest, TouchesMissTheViewOutsideTheBubbleAndButtonsAndReachTheButtonsFromAbove) {
    auto model = modelFrom(R"({"text": "Tap here", "followText": "More"})");
    auto laid = laidOut(*model);
    QVToolTipView& view = *laid.view;
    // Touches wait for the fade-in to end.
    for (int i = 0; i < 50; ++i) {
        // Fifty steps of 0.02 make one second. The loop is drained after each step so that work
        // due at that moment runs before the clock moves on.
        clock->advance(0.02);
        while (pf::RunLoop::main()->runOnce()) {
        }
    }
    ASSERT_GE(view.alpha(), 1);
    const pf::Rect dismiss = view.dismissButton()->frame();
    const pf::Rect bubble = view.backgroundView()->frame();
    // Points are given in the tip view's coordinates and converted for the parent, whose origin
    // lies 44 points higher: y 55 here is y 99 there.
    const auto hit = [&](pf::Point p) { return laid.parent->hitTest(view.convertPointToView(p, laid.parent.get()), nullptr); };
    // Below the buttons: the screen's own views get the touch.
    EXPECT_EQ(hit({dismiss.midX(), dismiss.maxY() + 20}).get(), laid.parent.get());
    // Up to 10 points above a button, inside the bubble: the button.
    EXPECT_EQ(hit({dismiss.midX(), dismiss.minY() - 9}).get(), view.dismissButton().get());
    // With the one-line bubble of 64, the probes fall at y 55 and y 53, either side of the 54
    // where the button's extended touch area begins.
    EXPECT_NE(hit({dismiss.midX(), dismiss.minY() - 11}).get(), view.dismissButton().get());
    EXPECT_NE(hit({bubble.midX(), bubble.midY()}).get(), laid.parent.get());  // the bubble takes it
}

TEST_F(QVToolTipViewTest, BoldRunsFollowTheRangesInTheText) {
    auto model = modelFrom(R"({"text": "\u00e9\u00e9 <b>bold</b> x"})");
    const pf::AttributedString text = qv_toolTipAttributedText(*model);
    EXPECT_EQ(text.string(), "\xC3\xA9\xC3\xA9 bold x");
    EXPECT_EQ(text.attributesAt(0).font, qv_toolTipFont());
    EXPECT_EQ(text.attributesAt(5).font, qv_toolTipBoldFont());  // 'b' after two 2-byte characters and a space
    // Offsets count bytes: 'b' is at 5, 'd' at 8 and the following space at 9, so this and the
    // next check fix the bold run's last byte and the first plain one after it.
    EXPECT_EQ(text.attributesAt(8).font, qv_toolTipBoldFont());
    EXPECT_EQ(text.attributesAt(9).font, qv_toolTipFont());
}

TEST_F(QVToolTipViewTest, VerticallyCompactLeavesTheTopBarSideFree) {
    // Built outside a compact window, the view keeps both sets; the compact one leaves 44 points at
    // the left and the toolbars' height at the right.
    auto model = modelFrom(R"({"text": "x"})");
    auto laid = laidOut(*model);
    const auto& sets = qv_constraintsForTraits(*laid.view);
    // Has to be an assertion, because the loop below indexes the first set, the compact one.
    ASSERT_EQ(sets.size(), 2u);
    bool left44 = false;
    for (const auto& c : sets[0])
        if (c->firstAttribute() == pf::LayoutAttribute::Left && c->constant() == 44) left44 = true;
    EXPECT_TRUE(left44);
}

}  // namespace QVToolTipViewTests_
}  // namespace
