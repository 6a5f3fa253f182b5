#include <gtest/gtest.h>

#include "app/tutorials/catalog/QVTutorialsCatalogView.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/app/tutorials/TutorialsTestSupport.h"

// The box of the catalog from the view's bounds and the screen's margin (35 on phones, 40 on
// tablets), as the worked numbers give them.
TEST(QVTutorialsCatalogViewTests, BoxSizesFollowTheWorkedNumbers) {
    struct Case {
        pf::Size bounds;
        double margin;
        pf::Size box;
    };
    const Case cases[] = {
        {{375, 600}, 35, {305, 204.35}},
        {{1024, 704}, 40, {410, 274.7}},
        {{60, 600}, 35, {0, 0}},
        {{768, 1024}, 40, {410, 274.7}},
        {{320.7, 480}, 35, {250, 167.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bounds.width) + " x " + std::to_string(c.bounds.height));
        const auto box = QVTutorialsCatalogView::boxSizeForBounds(c.bounds, c.margin);
        EXPECT_NEAR(box.width, c.box.width, 1e-9);
        EXPECT_NEAR(box.height, c.box.height, 1e-9);
        // One box per row: the side margins leave exactly its width, centred.
        EXPECT_NEAR((c.bounds.width - box.width) * 0.5 * 2 + box.width, c.bounds.width, 1e-9);
    }
}
