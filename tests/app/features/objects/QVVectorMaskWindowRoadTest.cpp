// The mask on the vector-object screens, walked through the application's real window with the
// desktop's mouse: a sticker placed on Decals is wiped off part of the photo, the wipe undone
// and redone from the state bar, painted back with Apply and undone again; a text on Type is wiped
// in half; both results are accepted and found again after a restart. Back from the Mask
// category, the mouse moves and selects the objects again.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVQuad.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/objects/QVDecalsViewController.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/QVTypeViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/vg/objects/QVVGObject.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/WindowRoadSupport.h"

namespace {
namespace QVVectorMaskWindowRoadTest_ {

constexpr long kTextSection = 6;  // the features pane's Type, Decals, Meme

// The mean absolute difference of two images over a small square about a content point.
double patchDifference(const cv::Mat& a, const cv::Mat& b, pf::Point at, int half = 3) {
    const cv::Rect square(int(at.x) - half, int(at.y) - half, 2 * half + 1, 2 * half + 1);
    const cv::Rect inside = square & cv::Rect(0, 0, a.cols, a.rows);
    cv::Mat difference;
    cv::absdiff(a(inside), b(inside), difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// The sum of absolute differences of two images over a content rectangle.
double regionDifference(const cv::Mat& a, const cv::Mat& b, const cv::Rect& region) {
    const cv::Rect inside = region & cv::Rect(0, 0, a.cols, a.rows);
    return cv::norm(a(inside), b(inside), cv::NORM_L1);
}

class QVVectorMaskWindowRoadTest : public qvtest::WindowRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVObjectsFeaturesRegisterClasses();
        qvtest::WindowRoadTest::SetUp();
    }
    // The screen's output once it has been rendered with the latest change: waits until it
    // differs from `previous`.
    static cv::Mat outputChangedFrom(QVFeatureViewController& screen, const cv::Mat& previous) {
        cv::Mat now;
        const bool changed = waitFor([&] {
            now = screen.featureTexture()->image();
            return previous.empty() || cv::norm(now, previous, cv::NORM_INF) > 0;
        });
        EXPECT_TRUE(changed) << "the screen's output did not change";
        return now;
    }

    // Wipes the mask across the lower part of the selected object in the Mask category, goes back
    // to `category` and works the object with the mouse as if nothing had been painted: a drag
    // from its middle moves it, a click on the photo beside it lets it go and a click on it takes
    // it again, and none of these paints the mask.
    static void objectAnswersTheMouseAfterTheMask(QVVGBaseViewController& screen, const std::string& category) {
        ASSERT_TRUE(screen.selectedVGObject()) << "an object to work";
        const MVView& canvas = *screen.mvView();
        auto objectRect = [&] { return screen.selectedVGObject()->quad()->boundingRect(); };
        const pf::Rect before = objectRect();
        auto maskNow = [&] { return screen.maskBehavior()->maskTexture()->image(); };

        clickItem(screen, "Mask");
        clickItem(screen, "Mask.Wipe");
        const cv::Mat unpainted = maskNow();
        const double strokeY = before.maxY() - 0.2 * before.height();
        hands().drag({onCanvas(canvas, {before.minX() - 10, strokeY}), onCanvas(canvas, {before.midX(), strokeY})});
        cv::Mat painted;
        ASSERT_TRUE(waitFor([&] {
            painted = maskNow();
            return cv::norm(painted, unpainted, cv::NORM_INF) > 0;
        })) << "the wipe paints nothing";

        clickItem(screen, category);
        ASSERT_EQ(screen.selectedCategory(), screen.model()->itemForKeyPath(category));
        // Far enough that no snap holds the object where it was, near enough to stay on the photo.
        const cv::Size content = screen.featureTexture()->image().size();
        const pf::Point shift{0.12 * content.width, 0.08 * content.height};
        const pf::Point middle{before.midX(), before.midY()};
        hands().drag({onCanvas(canvas, middle), onCanvas(canvas, {middle.x + shift.x, middle.y + shift.y})});
        EXPECT_TRUE(settle());
        ASSERT_TRUE(screen.selectedVGObject()) << "the drag lost the object";
        const pf::Rect moved = objectRect();
        EXPECT_GT(moved.midX() - before.midX(), 0.5 * shift.x) << "the drag does not move the object";
        EXPECT_GT(moved.midY() - before.midY(), 0.5 * shift.y) << "the drag does not move the object";
        EXPECT_EQ(cv::norm(maskNow(), painted, cv::NORM_INF), 0) << "the drag painted the mask";

        // Beside the object: the corner of the photo farther from it.
        const bool objectOnTheLeft = moved.midX() < 0.5 * content.width;
        const bool objectAbove = moved.midY() < 0.5 * content.height;
        const pf::Point beside{objectOnTheLeft ? 0.94 * content.width : 0.06 * content.width,
                               objectAbove ? 0.94 * content.height : 0.06 * content.height};
        ASSERT_FALSE(moved.contains(beside));
        hands().click(onCanvas(canvas, beside));
        EXPECT_TRUE(waitFor([&] { return !screen.selectedVGObject() && still(); }))
            << "a click on the photo beside the object does not let it go";
        hands().click(onCanvas(canvas, {moved.midX(), moved.midY()}));
        EXPECT_TRUE(waitFor([&] { return screen.selectedVGObject() && still(); }))
            << "a click on the object does not take it";
        EXPECT_EQ(cv::norm(maskNow(), painted, cv::NORM_INF), 0) << "the clicks painted the mask";
    }

    // Decals opened from the features pane with a heart from its toolbar placed, selected and at
    // rest; none (the failure said) when the screen does not open or the heart is not placed.
    std::shared_ptr<QVDecalsViewController> openDecalsWithAHeartPlaced() {
        auto decals = openFeature<QVDecalsViewController>(kTextSection, 1);
        if (!decals) return nullptr;
        if (decals->selectedCategory() != decals->model()->itemForKeyPath("Decals")) clickItem(*decals, "Decals");
        clickItem(*decals, "Decals.Heart");
        if (!waitFor([&] { return !decals->vgObjectRequestOperation() && decals->selectedVGObject() && still(); })) {
            ADD_FAILURE() << "the heart is placed";
            return nullptr;
        }
        return decals;
    }
};

TEST_F(QVVectorMaskWindowRoadTest, AStickerAndATextAreWipedPaintedBackAcceptedAndKept) {
    auto session = main()->session();
    ASSERT_TRUE(session);
    const cv::Mat original = session->mainScreenTexture()->image();

    // --- Decals: a heart from the toolbar.
    auto decals = openFeature<QVDecalsViewController>(kTextSection, 1);
    ASSERT_TRUE(decals);
    ASSERT_TRUE(decals->maskBehavior()) << "Decals paints a mask";
    if (decals->selectedCategory() != decals->model()->itemForKeyPath("Decals")) clickItem(*decals, "Decals");
    clickItem(*decals, "Decals.Heart");
    ASSERT_TRUE(waitFor([&] { return !decals->vgObjectRequestOperation() && decals->selectedVGObject(); }))
        << "the heart is placed";
    const pf::Rect heart = decals->selectedVGObject()->quad()->boundingRect();
    const pf::Point centre{heart.midX(), heart.midY()};
    const cv::Mat withHeart = outputChangedFrom(*decals, original);
    const pf::Point wiped{centre.x - 0.3 * heart.width(), centre.y};
    const pf::Point kept{centre.x + 0.3 * heart.width(), centre.y + 0.1 * heart.height()};
    ASSERT_GT(patchDifference(withHeart, original, wiped), 30) << "the heart covers the photo there";
    ASSERT_GT(patchDifference(withHeart, original, kept), 30);

    // The mask: Wipe across the heart's left part takes the heart away there and only there.
    clickItem(*decals, "Mask");
    clickItem(*decals, "Mask.Wipe");
    EXPECT_EQ(decals->maskBehavior()->brushMode(), decals->wipeBrushMode());
    // Deselected, the heart's frame no longer hides what the mask does.
    const auto wipeFrom = onCanvas(*decals->mvView(), {centre.x - 0.45 * heart.width(), centre.y});
    const auto wipeTo = onCanvas(*decals->mvView(), {centre.x - 0.15 * heart.width(), centre.y});
    hands().drag({wipeFrom, wipeTo});
    const cv::Mat afterWipe = outputChangedFrom(*decals, withHeart);
    EXPECT_LT(patchDifference(afterWipe, original, wiped), 12) << "the wipe shows the photo under the heart";
    EXPECT_LT(patchDifference(afterWipe, withHeart, kept), 2) << "the rest of the heart stays";

    // Undone and redone from the state bar.
    clickStateBar(*decals, QVStateBarItemUndo);
    const cv::Mat undone = outputChangedFrom(*decals, afterWipe);
    EXPECT_LT(patchDifference(undone, withHeart, wiped), 2) << "undo brings the heart back";
    clickStateBar(*decals, QVStateBarItemRedo);
    const cv::Mat redone = outputChangedFrom(*decals, undone);
    EXPECT_LT(patchDifference(redone, afterWipe, wiped), 2) << "redo wipes it again";

    // Apply paints the heart back where it was wiped; undo takes that stroke back.
    clickItem(*decals, "Mask.Apply");
    EXPECT_EQ(decals->maskBehavior()->brushMode(), decals->applyBrushMode());
    hands().drag({wipeFrom, wipeTo});
    const cv::Mat paintedBack = outputChangedFrom(*decals, redone);
    EXPECT_LT(patchDifference(paintedBack, withHeart, wiped), 12) << "Apply paints the heart back";
    clickStateBar(*decals, QVStateBarItemUndo);
    const cv::Mat wipeKept = outputChangedFrom(*decals, paintedBack);
    EXPECT_LT(patchDifference(wipeKept, afterWipe, wiped), 2);

    accept(*decals);
    const cv::Mat decalsAccepted = session->mainScreenTexture()->image().clone();
    const std::size_t stepsWithDecals = session->project()->editingSteps();
    EXPECT_GE(stepsWithDecals, 2u) << "the original and the Decals edit";
    EXPECT_LT(patchDifference(decalsAccepted, original, wiped), 12) << "the accepted photo keeps the wipe";
    EXPECT_GT(patchDifference(decalsAccepted, original, kept), 30) << "and the rest of the heart";

    // --- Type: the initial text wiped in its left half.
    auto type = openFeature<QVTypeViewController>(kTextSection, 0);
    ASSERT_TRUE(type);
    ASSERT_TRUE(waitFor([&] { return type->selectedVGObject() != nullptr; })) << "the initial text";
    const pf::Rect text = type->selectedVGObject()->quad()->boundingRect();
    const cv::Mat withText = outputChangedFrom(*type, decalsAccepted);
    const cv::Rect left(int(text.minX()), int(text.minY()), int(text.width() * 0.4), int(text.height()));
    const cv::Rect right(int(text.minX() + text.width() * 0.6), int(text.minY()), int(text.width() * 0.4),
                         int(text.height()));
    const double leftInk = regionDifference(withText, decalsAccepted, left);
    const double rightInk = regionDifference(withText, decalsAccepted, right);
    ASSERT_GT(leftInk, 0);
    ASSERT_GT(rightInk, 0);
    clickItem(*type, "Mask");
    clickItem(*type, "Mask.Wipe");
    // Along the text's middle line, over its left part, in strokes that cover its height.
    for (double y : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        hands().drag({onCanvas(*type->mvView(), {text.minX() - 10, text.minY() + y * text.height()}),
                      onCanvas(*type->mvView(), {text.minX() + 0.4 * text.width(), text.minY() + y * text.height()})});
    }
    const cv::Mat typeWiped = outputChangedFrom(*type, withText);
    EXPECT_LT(regionDifference(typeWiped, decalsAccepted, left), 0.2 * leftInk) << "the left half of the text is wiped";
    EXPECT_GT(regionDifference(typeWiped, decalsAccepted, right), 0.9 * rightInk) << "the right half stays";
    accept(*type);
    const cv::Mat typeAccepted = session->mainScreenTexture()->image().clone();
    EXPECT_LT(regionDifference(typeAccepted, decalsAccepted, left), 0.2 * leftInk);
    const std::string project = session->project()->identifier();
    ASSERT_EQ(session->project()->editingSteps(), stepsWithDecals + 1) << "a step for each accepted screen";
    session.reset();
    decals.reset();
    type.reset();

    // --- A restart brings the same photo back.
    restart();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened";
    EXPECT_EQ(reopened->identifier(), project);
    ASSERT_TRUE(main()->session());
    const cv::Mat restarted = main()->session()->mainScreenTexture()->image();
    EXPECT_LE(qvtest::largestDifference(restarted, typeAccepted), 8);
    EXPECT_LT(patchDifference(restarted, original, wiped), 12) << "the wiped heart is kept";
}

// Painting the mask holds the canvas only while the Mask category is chosen: back on another
// category, the mouse moves and selects the objects again.
TEST_F(QVVectorMaskWindowRoadTest, BackFromTheMaskTheMouseMovesAndSelectsObjects) {
    auto decals = openDecalsWithAHeartPlaced();
    ASSERT_TRUE(decals);
    objectAnswersTheMouseAfterTheMask(*decals, "Decals");
    accept(*decals);

    auto type = openFeature<QVTypeViewController>(kTextSection, 0);
    ASSERT_TRUE(type);
    ASSERT_TRUE(waitFor([&] { return type->selectedVGObject() && still(); })) << "the initial text";
    objectAnswersTheMouseAfterTheMask(*type, "Fonts");
    accept(*type);
}

// A wipe across a sticker over a photo with strong edges (a building's windows) takes the sticker
// off in a smooth band from where the finger lands to where it lifts: along the stroke's line no
// pixel of the mask keeps the sticker, the start included. The photo's edges under the sticker
// have no part in it.
TEST_F(QVVectorMaskWindowRoadTest, AWipeAcrossAStickerIsASmoothBandFromItsStart) {
    auto decals = openDecalsWithAHeartPlaced();
    ASSERT_TRUE(decals);
    const pf::Rect heart = decals->selectedVGObject()->quad()->boundingRect();
    clickItem(*decals, "Mask");
    clickItem(*decals, "Mask.Wipe");
    auto maskNow = [&] { return decals->maskBehavior()->maskTexture()->image(); };
    const cv::Mat unpainted = maskNow();
    ASSERT_EQ(unpainted.type(), CV_8U);
    const pf::Point from{heart.minX() + 0.1 * heart.width(), heart.midY()};
    const pf::Point to{heart.maxX() - 0.1 * heart.width(), heart.midY()};
    hands().drag({onCanvas(*decals->mvView(), from), onCanvas(*decals->mvView(), to)});
    ASSERT_TRUE(waitFor([&] { return cv::norm(maskNow(), unpainted, cv::NORM_INF) > 0; })) << "the wipe paints nothing";
    ASSERT_TRUE(settle());
    const cv::Mat painted = maskNow();

    // The mask has half the content's resolution; the line's pixels and two rows on either side.
    const double scale = double(painted.cols) / decals->mvView()->contentSize().width;
    const cv::Rect line(int(std::ceil(from.x * scale)), int(std::lround(from.y * scale)) - 2,
                        int(std::floor((to.x - from.x) * scale)), 5);
    ASSERT_TRUE((line & cv::Rect(0, 0, painted.cols, painted.rows)) == line);
    double kept = 0;
    cv::Point where;
    cv::minMaxLoc(painted(line), nullptr, &kept, nullptr, &where);
    EXPECT_LE(kept, 26) << "the sticker stays at " << where.x << " mask pixels from the stroke's start";
    const int unwiped = cv::countNonZero(painted(line) > 128);
    EXPECT_EQ(unwiped, 0) << "of " << line.area() << " pixels along the stroke";
    accept(*decals);
}

}  // namespace QVVectorMaskWindowRoadTest_
}  // namespace

