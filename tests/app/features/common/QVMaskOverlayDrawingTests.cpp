/*
 * Checks that a class declaring one bounded colour property satisfies the mask overlay protocol.
 * Calls go through a reference to the protocol, and their effect is read back from the adopter, so
 * both must share the same stored state.
 */
#include "app/features/common/QVMaskOverlayDrawing.h"

#include <gtest/gtest.h>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVException.h"
#include "platform/runtime/Object.h"

namespace {
namespace mask_overlay_drawing_tests {

// An adopter declared the way processors declare it: the bounded mask colour alone must answer
// every colour member of the protocol.
class OverlayAdopter : public pf::Object, public QVMaskOverlayDrawing {
    PF_CLASS(OverlayAdopter, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // The values are the minimum, the maximum and the default, in that order.
    PF_BOUNDED_PROPERTY(MVVector4, maskColor, MaskColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 0, 0, 0.5}))
    void drawOverlayOnFramebufferWithSize(pf::Size size, pf::Rect rect) override {
        drawnSize = size;
        drawnRect = rect;
    }
    static void describe(pf::ClassDescription<OverlayAdopter>&) {}
    pf::Size drawnSize{};
    pf::Rect drawnRect{};
};

TEST(QVMaskOverlayDrawingTest, TheBoundedMaskColourAnswersTheProtocolWithItsLazyDefaultAndRange) {
    OverlayAdopter adopter;
    QVMaskOverlayDrawing& overlay = adopter;
    // This has to come before the first read of the colour, because reading it changes the answer.
    EXPECT_FALSE(overlay.maskColorIsSet());
    EXPECT_EQ(overlay.maskColor(), (MVVector4{1, 0, 0, 0.5}));
    EXPECT_TRUE(overlay.maskColorIsSet()) << "reading a never stored colour stores the default";
    EXPECT_EQ(overlay.minMaskColor(), (MVVector4{0, 0, 0, 0}));
    EXPECT_EQ(overlay.maxMaskColor(), (MVVector4{1, 1, 1, 1}));

    overlay.setMaskColor({0, 0.5, 1, 1});
    EXPECT_EQ(adopter.maskColor(), (MVVector4{0, 0.5, 1, 1}));
    // A colour is in range only when every component is.
    for (const MVVector4& bad : {MVVector4{0, 0, 0, 1.5}, MVVector4{-0.1, 0, 0, 1}, MVVector4{0, 2, 0, 1}}) {
        // Each bad colour breaks the range in a single component, above or below. The setter must
        // throw and leave the earlier colour in place.
        EXPECT_THROW(overlay.setMaskColor(bad), MVInvalidArgumentException);
        EXPECT_EQ(overlay.maskColor(), (MVVector4{0, 0.5, 1, 1}));
    }

    // The adopter only records its arguments, which shows that the call reaches the override with
    // size and rectangle intact.
    overlay.drawOverlayOnFramebufferWithSize(pf::Size{640, 480}, pf::Rect::make(10, 20, 300, 200));
    EXPECT_EQ(adopter.drawnSize.width, 640);
    EXPECT_EQ(adopter.drawnRect.origin.y, 20);
}

}  // namespace mask_overlay_drawing_tests
}  // namespace
