#include "MVEngine/processors/effects/MVCurve.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct NamedCurve {
    const char* name;
    std::function<cv::Mat_<uchar>()> curve;
};

const std::vector<NamedCurve>& allCurves() {
    static const std::vector<NamedCurve> curves = {
        {"identity", MVCurve::identity},
        {"fillLight", MVCurve::fillLight},
        {"positiveHighlights", MVCurve::positiveHighlights},
        {"negativeHighlights", MVCurve::negativeHighlights},
        {"positiveShadows", MVCurve::positiveShadows},
        {"negativeShadows", MVCurve::negativeShadows},
        {"positiveBrightness", MVCurve::positiveBrightness},
        {"negativeBrightness", MVCurve::negativeBrightness},
        {"positiveContrast", MVCurve::positiveContrast},
        {"negativeContrast", MVCurve::negativeContrast},
    };
    return curves;
}

int lift(const cv::Mat_<uchar>& curve, int level) {
    return curve(0, level) - level;
}

}  // namespace

TEST(MVCurve, EveryCurveIsAMonotoneTableKeepingBlackAndWhite) {
    for (const auto& [name, make] : allCurves()) {
        SCOPED_TRACE(name);
        cv::Mat_<uchar> curve = make();
        ASSERT_EQ(curve.rows, 1);
        ASSERT_EQ(curve.cols, 256);
        ASSERT_EQ(curve.type(), CV_8UC1);
        EXPECT_EQ(curve(0, 0), 0);
        EXPECT_EQ(curve(0, 255), 255);
        for (int i = 1; i < 256; ++i) ASSERT_LE(curve(0, i - 1), curve(0, i)) << "at level " << i;
    }
    cv::Mat_<uchar> identity = MVCurve::identity();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(identity(0, i), i);
}

TEST(MVCurve, ShapesMatchTheirNames) {
    // Shadows are level 64, midtones 128, highlights 192; the opposite ends are 85 and 170.
    EXPECT_GT(lift(MVCurve::fillLight(), 64), 10);
    EXPECT_GT(lift(MVCurve::fillLight(), 64), lift(MVCurve::fillLight(), 192));
    EXPECT_GT(lift(MVCurve::positiveShadows(), 64), 2 * std::abs(lift(MVCurve::positiveShadows(), 170)));
    EXPECT_LT(lift(MVCurve::negativeShadows(), 64), -2 * std::abs(lift(MVCurve::negativeShadows(), 170)));
    EXPECT_GT(lift(MVCurve::positiveHighlights(), 192), 2 * std::abs(lift(MVCurve::positiveHighlights(), 85)));
    EXPECT_LT(lift(MVCurve::negativeHighlights(), 192), -2 * std::abs(lift(MVCurve::negativeHighlights(), 85)));
    EXPECT_GT(lift(MVCurve::positiveBrightness(), 128), 20);
    EXPECT_LT(lift(MVCurve::negativeBrightness(), 128), -20);
    // Contrast pushes tones away from the middle, its negative pulls them toward it.
    EXPECT_LT(lift(MVCurve::positiveContrast(), 64), 0);
    EXPECT_GT(lift(MVCurve::positiveContrast(), 192), 0);
    EXPECT_GT(lift(MVCurve::negativeContrast(), 64), 0);
    EXPECT_LT(lift(MVCurve::negativeContrast(), 192), 0);
}

// At full strength contrast is as visible as brightness: quarter tones move by more than a tenth
// of the range (brightness moves mid grey by 47), yet the ends keep some slope, so shadows and
// highlights are compressed rather than crushed or burnt.
TEST(MVCurve, ContrastAtFullStrengthMovesQuarterTonesAndKeepsTheEnds) {
    for (int level : {64, 80}) {
        EXPECT_LE(lift(MVCurve::positiveContrast(), level), -25) << level;
        EXPECT_GE(lift(MVCurve::positiveContrast(), 255 - level), 25) << level;
        EXPECT_GE(lift(MVCurve::negativeContrast(), level), 18) << level;
        EXPECT_LE(lift(MVCurve::negativeContrast(), 255 - level), -18) << level;
    }
    for (const auto& curve : {MVCurve::positiveContrast(), MVCurve::negativeContrast()}) {
        EXPECT_GE(curve(0, 16), 4) << "deep shadows keep apart from black";
        EXPECT_LE(curve(0, 239), 251) << "bright highlights keep apart from white";
        int largestStep = 0;
        for (int i = 1; i < 256; ++i) {
            EXPECT_GE(curve(0, i), curve(0, i - 1));
            largestStep = std::max(largestStep, curve(0, i) - curve(0, i - 1));
        }
        EXPECT_LE(largestStep, 2) << "no curve opens gaps of more than two levels";
    }
}

TEST(MVCurve, CallsShareOneStorage) {
    for (const auto& [name, make] : allCurves()) {
        SCOPED_TRACE(name);
        cv::Mat_<uchar> a = make(), b = make();
        EXPECT_EQ(a.data, b.data);
    }
}

// A curve file is refused where it is read, with the reason in words: a missing file, one that is
// not an image at all (a damaged file), and images that are not one grey row of 256 levels (an RGB
// image is read with four values a pixel, a tall or short one has the wrong count).
TEST(MVCurve, LoadingRefusesMissingDamagedAndMisshapenCurveFiles) {
    qvtest::TemporaryDirectory bundle;
    cv::Mat grey(1, 256, CV_8UC1, cv::Scalar(7));
    ASSERT_TRUE(cv::imwrite((bundle.path() / "Good.png").string(), grey));
    ASSERT_TRUE(cv::imwrite((bundle.path() / "Colour.png").string(), cv::Mat(1, 256, CV_8UC3, cv::Scalar(7, 7, 7))));
    ASSERT_TRUE(cv::imwrite((bundle.path() / "Tall.png").string(), cv::Mat(256, 1, CV_8UC1, cv::Scalar(7))));
    ASSERT_TRUE(cv::imwrite((bundle.path() / "Short.png").string(), cv::Mat(1, 255, CV_8UC1, cv::Scalar(7))));
    // A curve whose file was cut short: the PNG signature and half a header.
    {
        std::vector<uchar> png;
        ASSERT_TRUE(cv::imencode(".png", grey, png));
        std::ofstream((bundle.path() / "Damaged.png").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), 20);
    }
    const std::string path = bundle.path().string();

    auto good = MVCurve::loadCurve(path, "Good.png");
    ASSERT_TRUE(good.ok()) << good.error().localizedDescription();
    EXPECT_EQ(cv::norm(*good, grey, cv::NORM_INF), 0);

    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"Colour.png", "is not one row of 256 grey levels"},
        {"Tall.png", "is not one row of 256 grey levels"},
        {"Short.png", "is not one row of 256 grey levels"},
        {"Damaged.png", "cannot be read"},
        {"None.png", "\u201cNone.png\u201d is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = MVCurve::loadCurve(path, c.name);
        ASSERT_FALSE(curve.ok());
        const std::string reason = curve.error().localizedDescription();
        EXPECT_NE(reason.find(std::string("The tone curve '") + c.name + "'"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    auto noFolder = MVCurve::loadCurve((bundle.path() / "absent").string(), "Good.png");
    ASSERT_FALSE(noFolder.ok());
    EXPECT_NE(noFolder.error().localizedDescription().find("no resource folder"), std::string::npos);
}

// A refused curve file does not stop the program: the curve in its place maps every level to
// itself, so the adjustment it belongs to leaves tones as they are; a good file is used as it is.
TEST(MVCurve, ARefusedCurveFileLeavesTonesUnchanged) {
    qvtest::TemporaryDirectory bundle;
    cv::Mat_<uchar> ramp(1, 256);
    for (int i = 0; i < 256; ++i) ramp(0, i) = static_cast<uchar>(255 - i);
    ASSERT_TRUE(cv::imwrite((bundle.path() / "Good.png").string(), ramp));
    std::ofstream((bundle.path() / "Damaged.png").string(), std::ios::binary) << "not an image";
    const std::string path = bundle.path().string();

    EXPECT_EQ(cv::norm(MVCurve::loadCurveOrIdentity(path, "Good.png"), ramp, cv::NORM_INF), 0);
    for (const char* name : {"Damaged.png", "None.png"}) {
        SCOPED_TRACE(name);
        cv::Mat_<uchar> curve = MVCurve::loadCurveOrIdentity(path, name);
        ASSERT_EQ(curve.rows, 1);
        ASSERT_EQ(curve.cols, 256);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(curve(0, i), i) << "at level " << i;
    }
}
