#pragma once

// The feature screens' roads through the application's desktop window share one suite, and so
// one launch of the application: each case opens its screen from the features pane, works it
// with the desktop's mouse and accepts it, back on the main screen.

#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVFeatureWindowRoadTest : public WindowRoadTest {
protected:
    static constexpr long kCanvasSection = 0;   // the features pane's Crop, Skew, Refit, Vavezido
    static constexpr long kImageSection = 1;    // Adjust, Clarity, Target
    static constexpr long kFiltersSection = 2;  // B&W, Analog, Duo, Urban, Tilt-shift, Effects

    void SetUp() override {
        QVFeatureRegisterClasses();
        QVGeometryFeaturesRegisterClasses();
        QVToneFeaturesRegisterClasses();
        WindowRoadTest::SetUp();
    }

    static std::shared_ptr<QVSession> session() { return main()->session(); }
    static std::size_t editingSteps() { return session()->project()->editingSteps(); }
};

}  // namespace qvtest
