// The road of the vector screens without their screens: a test screen over the feature processor
// and the undo behaviour, with a decal and a text on a real photograph.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "app/vg/undo/QVVGUndoBehavior.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "platform/foundation/AppFolders.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"

namespace {
namespace vg_road_tests {

using namespace vgrendertest;

// What a vector screen does with its objects: every structural edit rebuilds the feature
// processor over the new list (handing it the previous one), and undo comes back through the
// behaviour's delegate duties.
class TestVectorScreen : public QVVGUndoBehaviorDelegate {
public:
    // rebuild comes last because it hands all three textures to the processor. It also gives
    // processor its first value, which objectModels() dereferences without a check.
    explicit TestVectorScreen(const cv::Mat& photo) : photo_(photo) {
        back_ = MVTexture::textureWithImage(photo);
        mask_ = MVTexture::textureWithImage(cv::Mat(photo.size(), CV_8UC4, cv::Scalar::all(255)));
        output_ = proctest::rgbaTexture(photo.size());
        rebuild({});
    }

    // The list is read back from the objects the current processor holds, not from a copy kept
    // here, so every edit starts from what the handler has at that moment.
    std::vector<std::shared_ptr<QVVGObjectModel>> objectModels() override {
        std::vector<std::shared_ptr<QVVGObjectModel>> models;
        for (const auto& object : processor->vgObjectsHandler()->objects())
            models.push_back(std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject()->model());
        return models;
    }
    // No list means a return to the start, and this screen starts empty.
    void useObjectModels(const std::optional<std::vector<std::shared_ptr<QVVGObjectModel>>>& models) override {
        rebuild(models ? *models : std::vector<std::shared_ptr<QVVGObjectModel>>{});
    }
    void addVGObjectWithModel(const std::shared_ptr<QVVGObjectModel>& model) override {
        auto models = objectModels();
        models.push_back(model);
        rebuild(models);
    }
    void replaceVGObjectAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model) override {
        auto models = objectModels();
        models.at(index) = model;
        rebuild(models);
    }
    // The clone is loaded as an object of its own so that its quad can be set, then moved by (5,
    // 5) whatever offset is passed, and appended. The test compares identifiers only, so the
    // distance does not matter to it.
    void cloneVGObjectAtIndex(std::uint64_t index, std::optional<pf::Point>) override {
        auto models = objectModels();
        auto object = loader_.vgObjectFromModel(*models.at(index));
        // A failed load ends only this method. The test is marked failed and the objects stay as
        // they were, because rebuild is not reached.
        ASSERT_TRUE(object.ok());
        (*object)->setQuad((*object)->quad()->copyWithTranslation({5, 5}));
        models.push_back((*object)->model());
        rebuild(models);
    }
    void deleteVGObjectAtIndex(std::uint64_t index) override {
        auto models = objectModels();
        models.erase(models.begin() + static_cast<long>(index));
        rebuild(models);
    }

    // Every model is loaded into a new object, so control objects and handlers fetched before a
    // rebuild belong to the earlier processor and have to be fetched again. If one model fails to
    // load, the processor in place is kept.
    void rebuild(const std::vector<std::shared_ptr<QVVGObjectModel>>& models) {
        QVVGRenderProcessor::Providers providers;
        for (const auto& model : models) {
            auto object = loader_.vgObjectFromModel(*model);
            ASSERT_TRUE(object.ok()) << object.error().debugDescription();
            (*object)->computeComplexity();
            providers.push_back(QVVGControlObject::make(*object));
        }
        // The argument is read before the assignment, so make receives the previous processor, or
        // null on the first call. The 320 by 240 size matches the screen the test draws to later.
        processor = QVVGFeatureProcessor::make(back_, mask_, output_, providers, {320, 240}, processor);
    }
    std::shared_ptr<QVVGControlObject> object(std::size_t index) const {
        return std::dynamic_pointer_cast<QVVGControlObject>(processor->vgObjectsHandler()->objects().at(index));
    }
    // A text is identified by its font name and a decal by its shape name, so comparing these
    // lists checks which objects there are and in what order, not where they lie or how they look.
    std::vector<std::string> identifiers() {
        std::vector<std::string> out;
        for (const auto& model : objectModels()) out.push_back(model->importModel()->identifier());
        return out;
    }

    // Replaced by each successful rebuild, so the tests read it from the screen each time and do
    // not keep a pointer across structural edits.
    std::shared_ptr<QVVGFeatureProcessor> processor;
    const std::shared_ptr<MVTexture>& output() const { return output_; }

private:
    cv::Mat photo_;
    std::shared_ptr<MVTexture> back_, mask_, output_;
    QVVGObjectLoader loader_;
};

class QVVGVectorRoadTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        QVVGRegisterClasses();
        QVVGRegisterUndoClasses();
        // The override comes before the engine's path is made, so that the VGRoad folder lies
        // under the temporary directory.
        pf::AppFolders::setRootOverride(root.path());
        auto made = QVPlaybackEngine::initWithPath(
            QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "VGRoad"), true, true);
        ASSERT_TRUE(made.ok());
        engine = *made;
        screen = std::make_shared<TestVectorScreen>(photo({200, 150}));
        // Reports go from the behaviour to the engine, and undo and redo come back from the engine
        // through the behaviour to the screen, so all three links are needed.
        behavior->setDelegate(screen);
        behavior->setPlaybackEngine(engine);
        engine->setProvider(behavior);
    }
    void TearDown() override {
        engine.reset();
        QVPlaybackFolderCleanup::shared()->drain();  // the engine's folder goes in the background
        // Dropped only after the drain, so that the folder removal is finished while the temporary
        // root still applies.
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }

    // Declared first and therefore destroyed last: the directory outlives the engine, the screen
    // and the behaviour.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<QVPlaybackEngine> engine;
    std::shared_ptr<TestVectorScreen> screen;
    std::shared_ptr<QVVGUndoBehavior> behavior = std::make_shared<QVVGUndoBehavior>();
};

TEST_F(QVVGVectorRoadTest, ADecalAndATextAreAddedEditedClonedDeletedUndoneAndAccepted) {
    // states[i] holds the identifiers after i reported edits, and states[0] is the empty screen.
    // The undo and redo loops index it by that rule.
    std::vector<std::vector<std::string>> states = {screen->identifiers()};
    // A decal and a text, each reported after it is in place.
    QVVGObjectLoader loader;
    auto decal = loader.vgObjectFromModel(QVVGObjectModel(
        std::make_shared<QVVGShapeImportModel>("DecalNested", QVVGObjectType(QVVGObjectTypeMutableShape)), nullptr,
        nullptr));
    ASSERT_TRUE(decal.ok()) << decal.error().debugDescription();
    (*decal)->setQuad(MVQuad::quadFromRect(pf::Rect::make(20, 20, 80, 80 / (*decal)->aspectRatio())));
    screen->addVGObjectWithModel((*decal)->model());
    behavior->vgObjectAddedWithModel((*decal)->model(), nullptr);
    states.push_back(screen->identifiers());

    auto text = loader.vgObjectFromModel(QVVGObjectModel(
        std::make_shared<QVVGTextImportModel>("Arial", std::string("Road"), 0, 0, 1), nullptr, nullptr));
    ASSERT_TRUE(text.ok()) << text.error().debugDescription();
    (*text)->setQuad(MVQuad::quadFromRect(pf::Rect::make(90, 70, 90, 90 / (*text)->aspectRatio())));
    screen->addVGObjectWithModel((*text)->model());
    behavior->vgObjectAddedWithModel((*text)->model(), nullptr);
    states.push_back(screen->identifiers());

    // Select the text, drag, pinch and rotate it through transformed copies written back.
    auto handler = screen->processor->vgObjectsHandler();
    // The appearance setters further down take no index; they reach the text because it is the
    // active object.
    handler->useAsActiveObject(screen->object(1));
    ASSERT_EQ(screen->processor->indexOfActiveVGObject(), 1u);
    const pf::Point before = screen->object(1)->vgObject()->quad()->center();
    // Scaling and rotating about the quad's own center leave that center in place, so of the three
    // steps only the translation shows in the comparison: 12 across and -6 down.
    for (const auto& step : std::vector<std::function<void(QVVGControlObject&)>>{
             [](QVVGControlObject& c) { c.translate({12, -6}); },
             [](QVVGControlObject& c) { c.scale(1.2, c.quad()->center()); },
             [](QVVGControlObject& c) { c.rotateByAngle(0.3, c.quad()->center()); }}) {
        // Looked up again on each pass, because the previous pass put its copy in the list in
        // place of the object it started from.
        auto original = screen->object(1);
        auto copy = original->copy();
        step(*copy);
        handler->replaceObject(original, copy);
    }
    const pf::Point after = screen->object(1)->vgObject()->quad()->center();
    EXPECT_NEAR(after.x - before.x, 12, 1e-6);
    EXPECT_NEAR(after.y - before.y, -6, 1e-6);

    // Its appearance through the processor's keys.
    screen->processor->setFillColor(MVVector3{0.9f, 0.2f, 0.1f});
    screen->processor->setStrokeColor(MVVector3{0, 0, 1});
    screen->processor->setStrokeWidth(2);
    screen->processor->setShadowOpacity(0.5);
    EXPECT_TRUE(screen->processor->noPreviewRendering());
    screen->processor->setOpacity(0.8);
    screen->processor->setBlendMode(QVVGObjectBlendMode(QVVGObjectBlendModeMultiply));
    // Shows that a value set through the processor arrived at the object with index 1.
    EXPECT_EQ(screen->object(1)->vgObject()->strokeWidth(), 2);
    // The picture is not compared here; the call exercises drawing with the stroke, shadow,
    // opacity and blend mode in force.
    proctest::drawnOnScreen(*screen->processor, cv::Size(320, 240), cv::Rect2d(0, 0, 200, 150));

    // Clone the text, delete the decal.
    screen->cloneVGObjectAtIndex(1, std::nullopt);
    // The index names the source of the clone. The list goes from decal, text to decal, text,
    // text, and deleting index 0 then leaves the two texts.
    behavior->vgObjectClonedAtIndex(1, nullptr);
    states.push_back(screen->identifiers());
    screen->deleteVGObjectAtIndex(0);
    behavior->vgObjectDeletedAtIndex(0, nullptr);
    states.push_back(screen->identifiers());
    EXPECT_EQ(states.back(), (std::vector<std::string>{"Arial", "Arial"}));

    // Every step undone and redone.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(engine->undo().ok()) << i;
        EXPECT_EQ(screen->identifiers(), states[i - 1]) << "undo " << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(engine->redo().ok()) << i;
        EXPECT_EQ(screen->identifiers(), states[i]) << "redo " << i;
    }

    // Accept: the content output is the objects composited over the photo.
    screen->processor->process();
    // The expected picture is built apart from the processor's output: the objects are drawn in
    // list order on a transparent layer, which cairo then paints over the photo.
    auto layer = proctest::rgbaTexture({200, 150});
    layer->clearWithColor(MVVector4{0, 0, 0, 0});
    for (const auto& object : screen->processor->vgObjectsHandler()->objects()) {
        auto vg = std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject();
        vg->invalidateCache();
        vg->renderIntoTexture(*layer, screen->processor->renderQuadForVGObject(*vg), 1);
    }
    const cv::Mat photoImage = photo({200, 150});
    auto target = cairoSurfaceWithImage(photoImage);
    auto source = cairoSurfaceWithImage(layer->image());
    cairo_t* cr = cairo_create(target.get());
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Small rounding differences between the two ways of compositing are allowed: no difference
    // above 6, and at most 150 of the 30,000 pixels differing by more than 3.
    const ImageDifference d = imageDifference(screen->output()->image(), imageWithCairoSurface(target.get()), 3);
    EXPECT_LE(d.maximum, 6);
    EXPECT_LE(d.pixelsAbove, 150);
    // Without this check the comparison above could also pass with nothing drawn, since both
    // pictures would then be the bare photo.
    EXPECT_GT(imageDifference(screen->output()->image(), photoImage, 10).pixelsAbove, 500);
}

}  // namespace vg_road_tests
}  // namespace
