// The road a user walks on a feature screen with movable objects, with the application's own object
// interaction (the factory bound as the application binds it, the facade, validator, snappers and
// snap marks) and real recognizers driven by synthetic touches in an offscreen window: select a
// quad, drag it onto a centre line and through the crossing, turn it onto a quarter turn, pinch it
// to the photo's height and below the smallest edge, and lift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace {
namespace object_interaction_road_tests {

// A clarity processor whose objects handler holds quads, as a decal feature's would hold decals.
class QuadsClarityProcessor : public QVClarityProcessor, public QVProcessorObjectInteraction {
    PF_CLASS(QuadsClarityProcessor, QVClarityProcessor)
public:
    using QVClarityProcessor::QVClarityProcessor;
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override { return handler; }
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler = QVBasicProcessorObjectsHandler::make();
};

// The application's factory, bound as the application's default module binds it.
class RoadFactoryModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

// The clarity model asking for object interaction, over the quads processor.
std::filesystem::path writeRoadModel(const std::filesystem::path& folder) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    EXPECT_TRUE(source.has_value());
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string processorKey = "<string>QVClarityProcessor</string>";
    const std::size_t at = text.find(processorKey);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, processorKey.size(), "<string>QuadsClarityProcessor</string>");
    const std::string mask = "<key>hasMaskMode</key>\n\t<true/>";
    if (const std::size_t m = text.find(mask); m != std::string::npos)
        text.replace(m, mask.size(), "<key>hasMaskMode</key>\n\t<false/>");
    // Without a mask mode the screen offers no mask category either.
    const std::string maskCategory = "<dict>\n\t\t\t<key>type</key>\n\t\t\t<string>QVFeatureMaskCategory</string>\n\t\t</dict>";
    if (const std::size_t c = text.find(maskCategory); c != std::string::npos) text.erase(c, maskCategory.size());
    EXPECT_EQ(text.find("QVFeatureMaskCategory"), std::string::npos);
    text.insert(text.find("<key>featureCategory</key>"),
                "<key>hasObjectInteraction</key><true/><key>selectAddedObjects</key><true/>");
    const auto path = folder / "QVObjectsRoadFeatureModel.plist";
    std::ofstream(path) << text;
    return path;
}

// A feature screen that installs the object interaction as its canvas interaction, validates with
// the quad validator and snaps to the centre lines, quarter turns and the photo's size.
class QuadsScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;
    std::filesystem::path modelPlistPath() const override { return plistPath; }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        const auto input = imageProcessorInputTexture();
        auto mask = MVTexture::textureWithImage(
            cv::Mat(int(input->height()), int(input->width()), CV_8U, cv::Scalar(255)));
        auto made = std::make_shared<QuadsClarityProcessor>(input, mask, featureTexture());
        for (const auto& quad : quads) made->handler->addObject(quad);
        return made;
    }
    void viewDidLoad() override {
        QVFeatureViewController::viewDidLoad();
        validator = QVTransformationValidator::make(mvView());
    }
    // The objects take the canvas's gestures, as an objects screen does once it shows.
    void useObjectInteraction() {
        interactionBehavior()->setActiveBehavior(
            std::dynamic_pointer_cast<QVFeatureInteractionProvider>(objectInteractionBehavior()));
    }
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override {
        return validator;
    }
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override {
        return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
                QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90),
                QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAspect)};
    }
    std::vector<std::string> transactions;
    std::filesystem::path plistPath;
    std::vector<std::shared_ptr<QVTransformableQuad>> quads;
    std::shared_ptr<QVTransformationValidator> validator;

protected:
    void objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary, const std::string& text) override {
        transactions.push_back((boundary == QVUndoTransactionBoundary::Begin ? "begin " : "end ") + text);
        QVFeatureViewController::objectInteractionUndoTransaction(boundary, text);
    }
};

class QVObjectInteractionRoadTest : public qvtest::FeatureScreenTest<QuadsScreen> {
protected:
    cv::Size photoSize() const override { return cv::Size(401, 301); }
    void SetUp() override {
        qvtest::FeatureScreenTest<QuadsScreen>::SetUp();
        QuadsClarityProcessor::staticClass();
        pf::Injector::defaultInjector()->addModule(module);
    }
    void TearDown() override {
        qvtest::FeatureScreenTest<QuadsScreen>::TearDown();
        pf::Injector::defaultInjector()->removeModule(module);
    }
    void open(std::vector<std::shared_ptr<QVTransformableQuad>> quads) {
        window = pf::Window::make(pf::Screen::mainScreen());
        screen = std::make_shared<QuadsScreen>(session);
        screen->plistPath = writeRoadModel(folder.path());
        screen->quads = std::move(quads);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        screen->useObjectInteraction();
        frame();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    void frame() {
        advance(1.0 / 60);
        if (touches) touches->endInputFrame();
    }
    std::shared_ptr<QVObjectInteractionFacade> facade() const {
        return std::dynamic_pointer_cast<QVObjectInteractionFacade>(screen->objectInteractionBehavior());
    }
    std::shared_ptr<QVObjectSnapIndicationOverlay> marks() const {
        return std::dynamic_pointer_cast<QVObjectSnapIndicationOverlay>(screen->snapIndicationView());
    }
    QuadsClarityProcessor& processor() const { return dynamic_cast<QuadsClarityProcessor&>(*screen->imageProcessor()); }
    // The active quad: the last of the handler's objects, the copy the last step wrote.
    std::shared_ptr<QVTransformableQuad> active() const {
        auto objects = processor().handler->objects();
        return objects.empty() ? nullptr : std::dynamic_pointer_cast<QVTransformableQuad>(objects.back());
    }
    pf::Point windowPoint(pf::Point content) const {
        return screen->mvView()->convertPointToView(convertPointFromContentToView(*screen->mvView(), content), nullptr);
    }
    pf::Point contentCentre() const { return {photoSize().width / 2.0, photoSize().height / 2.0}; }
    // Content pixels per window point.
    double contentPerPoint() const {
        return pf::distance(windowPoint({0, 0}), windowPoint({100, 0})) > 0
                   ? 100 / pf::distance(windowPoint({0, 0}), windowPoint({100, 0}))
                   : 1;
    }
    // The finger moves to each point in turn, one frame each.
    void moveFinger(int finger, pf::Point from, pf::Point to, int steps) {
        for (int i = 1; i <= steps; ++i) {
            touches->touchMove(finger, from + (to - from) * (double(i) / steps));
            frame();
        }
    }
    // The mark layers that draw something now.
    std::size_t drawnMarks() const {
        std::size_t n = 0;
        for (const auto& layer : marks()->shapeLayers())
            if (layer->path() && !layer->isHidden()) ++n;
        return n;
    }
    cv::Mat shot(const std::string& name) {
        frame();
        auto image = window->renderImage();
        EXPECT_TRUE(image.ok());
        if (!image.ok()) return {};
        cv::Mat rgba = (*image)->mat().clone();
        qvtest::saveScreenshot(rgba, name);
        return rgba;
    }

    qvtest::TemporaryDirectory folder;
    std::shared_ptr<RoadFactoryModule> module = std::make_shared<RoadFactoryModule>();
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

double quarterTurnDeviation(double angle) {
    const double quarter = std::numbers::pi / 2;
    return std::abs(angle - std::round(angle / quarter) * quarter);
}

TEST_F(QVObjectInteractionRoadTest, AQuadIsDraggedTurnedAndPinchedOntoItsSnapsAndShowsItsMarks) {
    const pf::Point c{200.5, 150.5};
    auto quad = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(c.x - 140, c.y - 90, 100, 60));
    auto other = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(c.x + 100, c.y + 80, 40, 40));
    open({other, quad});
    ASSERT_TRUE(facade()) << "the application's facade is the screen's object interaction";
    ASSERT_TRUE(marks()) << "and its marks are the snap indication overlay";
    ASSERT_EQ(screen->interactionBehavior()->activeBehavior(),
              std::dynamic_pointer_cast<QVFeatureInteractionProvider>(facade()));
    EXPECT_EQ(contentCentre(), c);

    // A tap selects the quad: the canvas leaves navigation to the object's gestures.
    touches->tap(windowPoint(quad->center()));
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(facade()->hasSelectedObjects());
    ASSERT_EQ(active(), quad);
    EXPECT_EQ(screen->mvView()->navigationMode(), 4u);
    const cv::Mat before = shot("QVObjectInteractionRoad-selected");

    // The drag: onto the vertical centre line first (the ticks show), then onto the crossing (the
    // cross shows), then sideways off the vertical line with the horizontal one still held. Near a
    // line the steps are small: a snap takes steps that enter its zone by at most 0.015 of the
    // photo's width.
    screen->transactions.clear();
    const double k = contentPerPoint();
    const pf::Point start = windowPoint(quad->center());
    touches->touchDown(1, start);
    frame();
    const pf::Point nearLine = start + pf::Point{(c.x + 2 - quad->center().x) / k, -2 / k};
    moveFinger(1, start, nearLine, 40);
    ASSERT_NE(active(), quad) << "a moved copy is written";
    EXPECT_NEAR(active()->center().x, c.x, 1e-9) << "on the vertical centre line";
    EXPECT_GT(std::abs(active()->center().y - c.y), 20);
    EXPECT_EQ(drawnMarks(), 1u) << "the held line's ticks";
    const cv::Mat withTicks = shot("QVObjectInteractionRoad-ticks");

    const pf::Point crossing = nearLine + pf::Point{0, (c.y + 1 - active()->center().y) / k};
    moveFinger(1, nearLine, crossing, 30);
    EXPECT_NEAR(active()->center().x, c.x, 1e-9);
    EXPECT_NEAR(active()->center().y, c.y, 1e-9) << "on both centre lines";
    EXPECT_GE(drawnMarks(), 2u) << "ticks and the cross";
    const cv::Mat withCross = shot("QVObjectInteractionRoad-cross");

    moveFinger(1, crossing, crossing + pf::Point{45 / k, 0}, 10);
    EXPECT_NEAR(active()->center().y, c.y, 1e-9) << "the horizontal line still holds";
    EXPECT_GT(active()->center().x, c.x + 5) << "the vertical line let go";
    EXPECT_EQ(drawnMarks(), 1u);
    touches->touchUp(1);
    frame();
    EXPECT_EQ(drawnMarks(), 0u) << "lifting resets the snappers and the marks go";
    EXPECT_TRUE(marks()->snapModules().empty());
    EXPECT_EQ(screen->transactions.size(), 2u) << "one undo step for the whole drag";

    // The marks in pixels: each tick runs 22 points along the held line inward from the visible
    // content's edge, white at 0.7 over what was there; beyond it nothing changed.
    const double scale = window->screen()->scale();
    const pf::Rect visible = marks()->visibleContentRect();
    const pf::Point top = windowPoint({c.x, visible.minY()}), bottom = windowPoint({c.x, visible.maxY()});
    auto whitened = [&](const cv::Mat& after, pf::Point p) {
        // The most whitened pixel across the line's width: a 2-pixel line covers one whole column.
        int best = -1000;
        const int y = int(std::floor(p.y * scale));
        for (int x = int(std::floor(p.x * scale)) - 2; x <= int(std::floor(p.x * scale)) + 2; ++x) {
            const cv::Vec4b a = after.at<cv::Vec4b>(y, x), b = before.at<cv::Vec4b>(y, x);
            int worst = 1000;
            for (int ch = 0; ch < 3; ++ch) {
                const double expected = 0.7 * 255 + 0.3 * b[ch];
                worst = std::min(worst, 12 - int(std::abs(a[ch] - expected)));
            }
            best = std::max(best, worst);
        }
        return best >= 0;
    };
    auto unchanged = [&](const cv::Mat& after, pf::Point p) {
        const int y = int(std::floor(p.y * scale));
        for (int x = int(std::floor(p.x * scale)) - 3; x <= int(std::floor(p.x * scale)) + 3; ++x)
            if (qvtest::channelDistance(after.at<cv::Vec4b>(y, x), before.at<cv::Vec4b>(y, x)) > 3) return false;
        return true;
    };
    for (double along : {3.0, 11.0, 19.0}) {
        EXPECT_TRUE(whitened(withTicks, top + pf::Point{0, along})) << "top tick at " << along;
        EXPECT_TRUE(whitened(withTicks, bottom - pf::Point{0, along})) << "bottom tick at " << along;
    }
    EXPECT_TRUE(unchanged(withTicks, top + pf::Point{0, 27})) << "the top tick ends at 22 points";
    EXPECT_TRUE(unchanged(withTicks, bottom - pf::Point{0, 27})) << "the bottom tick ends at 22 points";
    // The cross: 11 points across the crossing, along both lines.
    const pf::Point centre = windowPoint(c);
    EXPECT_TRUE(whitened(withCross, centre + pf::Point{0, 3}) || whitened(withCross, centre - pf::Point{0, 3}));
    EXPECT_FALSE(whitened(withTicks, centre + pf::Point{0, 3})) << "no cross while one line holds";

    // The turn: two fingers about the quad turn it by nearly a quarter; it lands on the quarter turn.
    const pf::Point pivot = windowPoint(active()->center());
    const double radius = 50;
    screen->transactions.clear();
    touches->touchesDown({{1, pivot + pf::Point{-radius, 0}}, {2, pivot + pf::Point{radius, 0}}});
    frame();
    for (int i = 1; i <= 16; ++i) {
        const double a = (87.0 / 16 * i) * std::numbers::pi / 180;
        const pf::Point arm{radius * std::cos(a), radius * std::sin(a)};
        touches->touchesMove({{1, pivot - arm}, {2, pivot + arm}});
        frame();
    }
    // Quads keep their corners in single precision.
    EXPECT_LT(quarterTurnDeviation(active()->snappableAngle()), 1e-6) << active()->snappableAngle();
    EXPECT_GT(std::abs(active()->snappableAngle()), 1) << "a quarter turn, not the start";
    touches->touchesUp({1, 2});
    frame();
    EXPECT_EQ(screen->transactions.size(), 2u) << "one undo step for the turn";

    // The pinch to the photo's height: the turned quad on the horizontal centre line, spread until
    // its height is within a tenth of the photo's, snaps to exactly the photo's height.
    const pf::Point middle = windowPoint(active()->center());
    const double height = active()->maximalEdgeLength();  // 100: turned, the long side is upright
    const double spread = 40, wanted = spread * (photoSize().height * 1.04 / height);
    screen->transactions.clear();
    touches->touchesDown({{1, middle + pf::Point{0, -spread / 2}}, {2, middle + pf::Point{0, spread / 2}}});
    frame();
    for (int i = 1; i <= 16; ++i) {
        const double d = spread + (wanted - spread) * i / 16;
        touches->touchesMove({{1, middle + pf::Point{0, -d / 2}}, {2, middle + pf::Point{0, d / 2}}});
        frame();
    }
    {
        const auto corners = active()->corners();
        double minY = 1e9, maxY = -1e9;
        for (auto p : corners) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        EXPECT_NEAR(maxY - minY, photoSize().height, 1e-4) << "the photo's height";
    }
    // On towards nothing: the quad stops just above the smallest renderable edge.
    for (int i = 1; i <= 16; ++i) {
        const double d = wanted + (2 - wanted) * i / 16;
        touches->touchesMove({{1, middle + pf::Point{0, -d / 2}}, {2, middle + pf::Point{0, d / 2}}});
        frame();
    }
    EXPECT_GE(active()->minimalEdgeLength(), kMinimumRenderQuadEdgeLength);
    EXPECT_LT(active()->minimalEdgeLength(), 5.01);
    EXPECT_TRUE(active()->isConvex());
    touches->touchesUp({1, 2});
    frame();
    EXPECT_EQ(drawnMarks(), 0u);
    EXPECT_TRUE(marks()->snapModules().empty());
    EXPECT_EQ(screen->transactions.size(), 2u) << "one undo step for the pinch";
}

}  // namespace object_interaction_road_tests
}  // namespace
