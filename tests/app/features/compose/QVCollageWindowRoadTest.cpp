// Collage in the application's desktop window: opened from the features pane with the mouse, its
// canvas shows the grid's cells with the opened photo in the first one, as the X server shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/collage/QVCollageViewController.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"

namespace qvtest {

namespace {

constexpr long kFinalizeSection = 7;  // Border, Frame, Collage

class QVCollageWindowRoadTest : public QVFeatureWindowRoadTest {
protected:
    void SetUp() override {
        QVComposeFeaturesRegisterClasses();
        QVFeatureWindowRoadTest::SetUp();
    }
    // The window's points that show a rectangle of the canvas's content, a little inside it.
    static pf::Rect shownRect(const MVView& canvas, const pf::Rect& content) {
        const pf::Point a = onCanvas(canvas, content.origin);
        const pf::Point b = onCanvas(canvas, {content.origin.x + content.width(), content.origin.y + content.height()});
        return pf::Rect::make(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y))
            .insetBy(3, 3);
    }
    // The standard deviation of the grey levels of an RGBA picture: near 0 on one flat colour.
    static double greySpread(const cv::Mat& rgba) {
        cv::Mat grey;
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        cv::Scalar mean, deviation;
        cv::meanStdDev(grey, mean, deviation);
        return deviation[0];
    }
};

}  // namespace

TEST_F(QVCollageWindowRoadTest, OpenedFromThePaneShowsItsCellsWithThePhoto) {
    auto screen = openFeature<QVCollageViewController>(kFinalizeSection, 2);
    ASSERT_TRUE(screen) << "the Collage row opens the collage screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    // The collage has loaded the opened photo into its first cell and picked its first grid.
    ASSERT_TRUE(waitFor([&] { return processor->isReady() && screen->selectedItem() && still(); }))
        << "the collage does not become ready with a grid picked";
    EXPECT_EQ(screen->selectedCategory() ? screen->selectedCategory()->key() : std::string(), "Grid");
    const auto cells = processor->cells();
    ASSERT_GE(cells.size(), 2u);
    ASSERT_FALSE(cells.front()->isBlank()) << "the opened photo fills the first cell";

    const MVView& canvas = *screen->mvView();
    const cv::Size2d output = processor->outputTexture()->size();
    const cv::Mat whole = shownOnScreen(shownRect(canvas, pf::Rect::make(0, 0, output.width, output.height)));
    ASSERT_FALSE(whole.empty());
    EXPECT_GT(greySpread(whole), 20) << "the window shows the collage as more than one flat colour";
    // The first cell shows the photo's detail; a blank cell is flat and unlike it.
    const cv::Mat photo = shownOnScreen(shownRect(canvas, cells.front()->containingQuad()->boundingRect()));
    ASSERT_FALSE(photo.empty());
    EXPECT_GT(greySpread(photo), 20) << "the first cell shows the photo";
    for (std::size_t i = 1; i < cells.size(); ++i) {
        ASSERT_TRUE(cells[i]->isBlank()) << "cell " << i;
        const cv::Mat blank = shownOnScreen(shownRect(canvas, cells[i]->containingQuad()->boundingRect()).insetBy(4, 4));
        ASSERT_FALSE(blank.empty());
        EXPECT_LT(greySpread(blank), 4) << "blank cell " << i << " is one flat colour";
    }
}

}  // namespace qvtest
