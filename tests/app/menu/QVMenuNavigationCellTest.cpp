/*
 * Builds menu rows from JSON text in a phone-sized window and checks their arrows, highlight,
 * title, value and reuse, along with the menu's back button. In the row tests, load() writes the
 * text to a temporary bundle and reads it back as a model, and cell() turns one of its items into
 * a laid-out row on the shared root view. Fades are checked after advance() has moved time on. The
 * device profile and default injector are shared beyond the fixture, so SetUp saves both before
 * replacing them and TearDown puts them back.
 */
#include "app/menu/cells/QVMenuNavigationCell.h"

#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/cells/QVMenuSelectionCell.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/TextLayout.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace qvmenunavigationcelltest {

class QVMenuNavigationCellTest : public qvtest::UITest {
protected:
    void SetUp() override {
        saved_ = *pf::DeviceProfile::current();
        // Only the idiom and the screen size change; the rest of the profile stays as it was
        // found.
        pf::DeviceProfile p = saved_;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = {375, 667};
        pf::DeviceProfile::setCurrent(p);
        QVMenuRegisterClasses();
        previous_ = pf::Injector::defaultInjector();
        // load() comes after this, so models are read with an injector that holds the JSON module
        // alone.
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
        window_->makeKeyAndVisible();
        window_->setFrame(pf::Rect::make(0, 0, 375, 667));
        window_->setRootView(root_);
    }
    void TearDown() override {
        // The fixture lets go of its window while the test's injector and profile are still set;
        // root_ and its rows last until the fixture itself is destroyed.
        window_.reset();
        qvtest::UITest::TearDown();
        pf::Injector::setDefaultInjector(previous_);
        pf::DeviceProfile::setCurrent(saved_);
    }
    std::shared_ptr<QVMenuModel> load(const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader reads it. A second load() in one test would overwrite the
        // same Screen.json.
        std::ofstream(bundle_.path() / "Screen.json") << text;
        return QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), "Screen",
                                       QVMenuModel::staticClass())
            .value();
    }
    // Every row starts at the same place, 100 points down, so a later row lies over an earlier
    // one. A test that needs two rows visible at once must move one. Layout is forced before
    // returning so that frames can be read at once.
    template <class Cell>
    std::shared_ptr<Cell> cell(const std::shared_ptr<QVMenuItem>& item) {
        auto made = std::make_shared<Cell>(pf::Rect::make(0, 100, 375, 50));
        made->setItem(item);
        root_->addSubview(made);
        window_->layoutIfNeeded();
        return made;
    }

    std::shared_ptr<pf::Window> window_ = pf::Window::make();
    std::shared_ptr<pf::View> root_ = pf::View::make();
    qvtest::TemporaryDirectory bundle_{"quarvel-menu-navigation-cells"};
    std::shared_ptr<pf::Injector> previous_;
    // Held as a value, since the current profile is replaced during the test.
    pf::DeviceProfile saved_;
};

TEST_F(QVMenuNavigationCellTest, ArrowFollowsTheModeAndFadesWithTheSelection) {
    // The first item names no arrowMode, so it covers the default, which shows the arrow.
    auto model = load(R"({"sections": [{"items": [
        {"type": "QVMenuNavigationItem", "key": "always", "title": "Always", "target": "X"},
        {"type": "QVMenuNavigationItem", "key": "never", "target": "X", "arrowMode": "QVMenuNavigationArrowNever"},
        {"type": "QVMenuNavigationItem", "key": "selected", "target": "X", "arrowMode": "QVMenuNavigationArrowSelected"}]}]})");
    auto loader = MVImageLoader::sharedInstance();
    auto next = loader->imageNamed("QuarvelMenuNextArrow"), chosen = loader->imageNamed("QuarvelMenuSelectedArrow");
    ASSERT_TRUE(next && chosen) << "the arrows are in the bundle";

    auto always = cell<QVMenuNavigationCell>(model->itemWithKey("always"));
    EXPECT_EQ(always->titleLabel()->text(), "Always");
    EXPECT_FALSE(always->arrowView()->isHidden());
    ASSERT_TRUE(always->arrowView()->image());
    EXPECT_EQ(always->arrowView()->image()->size(), next->size());
    always->setSelected(true);
    // Read without advancing time: in this mode selection must not start a fade.
    EXPECT_EQ(always->arrowView()->alpha(), 1);
    EXPECT_TRUE(cell<QVMenuNavigationCell>(model->itemWithKey("never"))->arrowView()->isHidden());

    auto selected = cell<QVMenuNavigationCell>(model->itemWithKey("selected"));
    EXPECT_EQ(selected->arrowView()->alpha(), 0) << "hidden until the row is selected";
    selected->setSelected(true);
    // The extra 0.05 carries time past the end of the fade, so the alpha can be compared exactly.
    advance(QVMenuNavigationCell::ArrowFadeDuration + 0.05);
    EXPECT_EQ(selected->arrowView()->alpha(), 1);
    selected->setSelected(false);
    advance(QVMenuNavigationCell::ArrowFadeDuration + 0.05);
    EXPECT_EQ(selected->arrowView()->alpha(), 0);
}

TEST_F(QVMenuNavigationCellTest, CategoryRowLightsWhileTouchedAndShowsAtAQuarterWhenDisabled) {
    // The second item has no target, and that is what makes its row disabled.
    auto model = load(R"({"sections": [{"items": [
        {"type": "QVMenuCategoryItem", "key": "on", "title": "Tutorials", "target": "X"},
        {"type": "QVMenuCategoryItem", "key": "off", "title": "Off"}]}]})");
    auto on = cell<QVMenuCategoryCell>(model->itemWithKey("on"));
    EXPECT_EQ(on->highlightingView()->alpha(), 0);
    EXPECT_EQ(on->titleLabel()->textColor(), qv_quarvelMenuCategoryTextColor());
    pf::TouchSynthesizer touches{window_};
    // The synthesizer is given window coordinates. The row covers 100 to 150 down, so the touch
    // lands at 125 and the later move ends at 300, well outside it.
    const pf::Rect r = on->convertRectToView(on->bounds(), window_.get());
    touches.touchDown(1, {r.midX(), r.midY()});
    // Far too short a step to be waiting out a fade: the veil must be at full strength almost at
    // once on touch.
    advance(0.01);
    EXPECT_EQ(on->highlightingView()->alpha(), 1);
    // Sliding off the row fades the veil without opening anything.
    touches.touchMove(1, {r.midX(), r.maxY() + 150});
    touches.touchUp(1);
    advance(QVMenuCategoryCell::HighlightFadeDuration + 0.05);
    EXPECT_EQ(on->highlightingView()->alpha(), 0);

    auto off = cell<QVMenuCategoryCell>(model->itemWithKey("off"));
    // The product is what the eye sees, so the test holds whichever of the two nested views
    // carries the dimming: 0.25 times 1 passes, and so does 1 times 0.25.
    EXPECT_DOUBLE_EQ(off->contentView()->alpha() * off->containerView()->alpha(), 0.25);
    EXPECT_FALSE(off->containerView()->isUserInteractionEnabled());
    // Reused for an enabled row: full strength again, the veil at rest.
    off->prepareForReuse();
    off->setItem(model->itemWithKey("on"));
    EXPECT_DOUBLE_EQ(off->contentView()->alpha() * off->containerView()->alpha(), 1);
}

// A row whose title stacks marks over and under its letters shows all of them, as the window
// draws it: the title's ink on screen is as tall as its glyphs' ink, neither the accents above nor
// the dots below cut by the title's line box or the row.
TEST_F(QVMenuNavigationCellTest, ATitleWithStackedMarksShowsWholeInItsRow) {
    auto model = load(R"({"sections": [{"items": [
        {"type": "QVMenuNavigationItem", "key": "blank", "title": " ", "target": "X"},
        {"type": "QVMenuNavigationItem", "key": "marks", "title": "ẤẦẨẪẬ Việt ỐỒỔỖỘ", "target": "X"}]}]})");
    auto blank = cell<QVMenuNavigationCell>(model->itemWithKey("blank"));
    auto marks = cell<QVMenuNavigationCell>(model->itemWithKey("marks"));
    // Moved clear of the blank row, so that both are drawn in one picture.
    marks->setFrame(pf::Rect::make(0, 200, 375, 50));
    window_->layoutIfNeeded();
    const cv::Mat shot = (*window_->renderImage())->mat();
    const double s = window_->screen()->scale();
    // Converts points to pixels: at a scale of 2, a top of 200 cuts out 750 by 100 pixels starting
    // at pixel row 400.
    auto rowAt = [&](double top) { return shot(cv::Rect(0, int(top * s), int(375 * s), int(50 * s))).clone(); };
    cv::Mat difference, grey, ink;
    // The two rows differ only in their titles, so subtracting the blank one cancels the
    // background and the arrow and leaves the title's ink.
    cv::absdiff(rowAt(200), rowAt(100), difference);
    cv::cvtColor(difference, grey, cv::COLOR_RGBA2GRAY);
    // Differences of 24 or less count as background, which keeps faint noise from stretching the
    // bounding box.
    cv::threshold(grey, ink, 24, 255, cv::THRESH_BINARY);
    const cv::Rect shown = cv::boundingRect(ink);
    const pf::Rect glyphs = pf::TextLayout(marks->titleLabel()->attributedText()).inkBounds();
    ASSERT_GT(shown.area(), 0) << "the title shows";
    // Two pixels are allowed for soft edges lost to the threshold: glyphs 30 points tall at a
    // scale of 2 must show at least 58 pixels.
    EXPECT_GE(shown.height, glyphs.height() * s - 2) << "every mark above and below the letters shows";
    // Proves the sample is demanding enough: with marks that fitted the line box, the check above
    // would pass even if the label clipped to it.
    EXPECT_GT(glyphs.height(), marks->titleLabel()->font().lineHeight()) << "the marks reach past the line box";
}

TEST_F(QVMenuNavigationCellTest, SelectionRowFollowsOnlyItsCurrentItem) {
    auto model = load(R"({"sections": [{"items": [
        {"type": "QVMenuSelectionItem", "key": "a", "title": "A", "target": "X"},
        {"type": "QVMenuSelectionItem", "key": "b", "title": "B", "target": "X"}]}]})");
    auto a = std::dynamic_pointer_cast<QVMenuSelectionItem>(model->itemWithKey("a"));
    auto b = std::dynamic_pointer_cast<QVMenuSelectionItem>(model->itemWithKey("b"));
    // Set before the row exists, so the row has to pick up a value already there; the next change
    // arrives while the row is showing.
    ASSERT_TRUE(a->setItemValue(pf::Value("Unlimited")));
    auto row = cell<QVMenuSelectionCell>(a);
    EXPECT_EQ(row->valueLabel()->text(), "Unlimited");
    ASSERT_TRUE(a->setItemValue(pf::Value(25)));
    EXPECT_EQ(row->valueLabel()->text(), "25") << "no reload needed";
    // The value stands just left of the arrow.
    EXPECT_NEAR(row->valueLabel()->frame().maxX(), row->arrowView()->frame().minX() - QVMenuSelectionCell::ValueSpacing,
                1e-6);
    // Reuse comes before the new item, the order in which the row must drop its tie to the old
    // one.
    row->prepareForReuse();
    row->setItem(b);
    // The second item was never given a value, so the text left by the first must be cleared.
    EXPECT_EQ(row->valueLabel()->text(), "");
    ASSERT_TRUE(a->setItemValue(pf::Value("changed")));
    EXPECT_EQ(row->valueLabel()->text(), "") << "the former item no longer reaches the reused row";
}

TEST_F(QVMenuNavigationCellTest, BackButtonIsSevenPointsWiderThanItsContentAndWhiteWhileHeld) {
    auto button = QVMenuBackButton::make();
    const pf::Size intrinsic = button->intrinsicContentSize();
    // Only the width is padded: content of 60 by 30 would give a frame of 67 by 30.
    EXPECT_EQ(button->frame(), pf::Rect::make(0, 0, intrinsic.width + 7, intrinsic.height));
    EXPECT_EQ(button->titleForState(pf::ControlStateNormal), "Back");
    EXPECT_EQ(button->titleColorForState(pf::ControlStateNormal), qv_quarvelMenuTitleColor());
    EXPECT_EQ(button->titleColorForState(pf::ControlStateHighlighted), qv_activeColor());
    ASSERT_TRUE(button->imageForState(pf::ControlStateNormal));
    ASSERT_TRUE(button->imageForState(pf::ControlStateHighlighted));
}

}  // namespace qvmenunavigationcelltest
