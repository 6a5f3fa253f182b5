// The help drawers of Crop, Reshape and Target in the application's real window: opened with the
// help button, each shows the lines of text in sight whole, none cut in half by the drawer's
// handle, and the mouse wheel over the help scrolls it down and back.
#include <gtest/gtest.h>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/geometry/crop/QVCropViewController.h"
#include "app/features/retouch/QVReshapeViewController.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/drawer/QVHelpDrawerViewController.h"
#include "app/help/views/QVHelpCells.h"
#include "app/help/views/QVHelpView.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "platform/graphics/TextLayout.h"
#include "tests/support/WindowRoadSupport.h"

namespace {
namespace QVHelpTextWindowRoadTest_ {

class QVHelpTextWindowRoadTest : public qvtest::WindowRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVGeometryFeaturesRegisterClasses();
        QVToneFeaturesRegisterClasses();
        QVRetouchFeaturesRegisterClasses();
        qvtest::WindowRoadTest::SetUp();
    }

    // The help button clicked once the screen rests, and the drawer open and still.
    static std::shared_ptr<QVHelpView> openHelp(QVFeatureViewController& screen) {
        auto behavior = screen.helpDrawerBehavior();
        EXPECT_TRUE(behavior);
        if (!behavior) return nullptr;
        EXPECT_TRUE(waitFor([&] { return !behavior->isAnimating() && screen.topBar()->isUserInteractionEnabled(); }));
        if (!behavior->isHelpVisible()) click(*screen.topBar()->helpButton());
        EXPECT_TRUE(waitFor([&] {
            auto drawer = behavior->helpDrawerViewController();
            return behavior->isHelpVisible() && !behavior->isAnimating() && drawer && drawer->helpViewController() &&
                   still();
        })) << "the help button opens the drawer";
        auto drawer = behavior->helpDrawerViewController();
        return drawer && drawer->helpViewController() ? drawer->helpViewController()->helpView() : nullptr;
    }

    // Where the help shows in the window: the help view down to the top of the drawer's handle.
    static pf::Rect shownArea(QVFeatureViewController& screen, const QVHelpView& help) {
        pf::Rect area = help.convertRectToView(help.bounds(), nullptr);
        auto drawerView = screen.helpDrawerBehavior()->helpDrawerViewController()->helpDrawerView();
        const auto& handle = drawerView->handleView();
        const pf::Rect grip = handle->convertRectToView(handle->bounds(), nullptr);
        if (grip.minY() < area.maxY()) area = pf::Rect::make(area.minX(), area.minY(), area.width(), grip.minY() - area.minY());
        return area;
    }

    // The lines of the help's texts that show in the area: the window rect of each line box
    // (from its faces' ascent to their descent), with the text it belongs to.
    static std::vector<std::pair<std::string, pf::Rect>> linesInSight(const QVHelpView& help, const pf::Rect& area) {
        std::vector<std::pair<std::string, pf::Rect>> lines;
        for (const auto& cell : help.collectionView()->visibleCells()) {
            auto text = std::dynamic_pointer_cast<QVHelpTextCell>(cell);
            if (!text || text->isHidden() || text->label()->text().empty()) continue;
            const auto& label = *text->label();
            const pf::Rect box = label.convertRectToView(label.textRect(), nullptr);
            const pf::TextLayout layout(label.attributedText(), label.bounds().width());
            for (const pf::TextLine& line : layout.lines()) {
                const pf::Rect r = pf::Rect::make(box.minX(), box.minY() + line.origin.y - line.ascent, box.width(),
                                                  line.ascent + line.descent);
                if (!r.intersection(area).isEmpty()) lines.emplace_back(label.text(), r);
            }
        }
        return lines;
    }
};

TEST_F(QVHelpTextWindowRoadTest, CropReshapeAndTargetShowTheirTextsWholeAndTheWheelScrollsThem) {
    const struct {
        const char* name;
        long section, row;
    } features[] = {{"Crop", 0, 0}, {"Reshape", 3, 1}, {"Target", 1, 2}};
    for (const auto& f : features) {
        SCOPED_TRACE(f.name);
        auto screen = openFeature<QVFeatureViewController>(f.section, f.row);
        ASSERT_TRUE(screen);
        auto help = openHelp(*screen);
        ASSERT_TRUE(help);
        const pf::Rect area = shownArea(*screen, *help);
        // Every line in sight shows whole (within a point of its box): none runs under the handle
        // or above the help's top.
        const auto lines = linesInSight(*help, area);
        ASSERT_FALSE(lines.empty()) << "the drawer shows text";
        for (const auto& [text, line] : lines) {
            EXPECT_GE(line.minY(), area.minY() - 1) << "a line of \"" << text << "\" is cut at the top";
            EXPECT_LE(line.maxY(), area.maxY() + 1) << "a line of \"" << text << "\" is cut by the handle";
        }

        // The wheel over the help moves it down the list and back, as a finger's drag would.
        auto collection = help->collectionView();
        const double top = collection->contentOffset().y;
        if (collection->maximumContentOffset().y > top + 1) {
            const pf::Point over{area.midX(), area.midY()};
            hands().wheel(over, -3);
            EXPECT_TRUE(settle());
            EXPECT_GT(collection->contentOffset().y, top + 1) << "the wheel towards the user scrolls down";
            hands().wheel(over, 6);
            EXPECT_TRUE(settle());
            EXPECT_NEAR(collection->contentOffset().y, std::max(top, collection->minimumContentOffset().y), 0.5)
                << "away from the user it scrolls back to the start";
        }

        // The handle closes the drawer; the reject button leaves the screen as it came.
        click(*screen->helpDrawerBehavior()->helpDrawerViewController()->helpDrawerView()->handleView());
        ASSERT_TRUE(waitFor([&] { return !screen->helpDrawerBehavior()->isHelpVisible() && still(); }));
        click(*screen->topBar()->rejectButton());
        ASSERT_TRUE(waitFor([&] {
            return !delegate()->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   still();
        })) << "the screen goes";
    }
}

}  // namespace QVHelpTextWindowRoadTest_
}  // namespace
