/*
 * Loads vector objects from saved models in two ways: directly through a QVVGObjectLoader, and
 * through request operations that work off the main thread. Helpers build fully populated decal
 * and text models, and most checks compare the loaded object's own model() with the model it came
 * from. For an operation, attach() comes before start(), because it installs the callbacks that
 * fill a shared LoadOutcome; waitFor() then runs the main run loop so that they can arrive.
 * HeldOperation stops the worker at a known point, so that a cancellation falls in the middle of
 * the work. Error code 1 stands for a model that gives no object, code 0 for a cancelled request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <future>
#include <thread>

#include "app/foundation/localization/QVError.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/text/QVVGText.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {

// The offsets differ in sign and the three colours in channel, so a mixed-up pair of fields shows
// when models are compared. The fractions 0.25, 0.5 and 0.75 are exact in binary, which lets tests
// compare them with plain equality. The corners run around a square of side 200, from (100, 100)
// by way of (300, 100) to (300, 300) and (100, 300).
std::shared_ptr<QVVGObjectModel> decalModel(const std::string& identifier, QVVGObjectType type) {
    // The tests here have no fixture, so each model helper registers the classes itself. It runs
    // again for every model built, so registration has to bear being repeated.
    QVVGRegisterClasses();
    auto properties = std::make_shared<QVVGShapePropertiesModel>();
    properties->setShadowOffsetX(3);
    properties->setShadowOffsetY(-2);
    properties->setShadowBlurRadius(1);
    properties->setStrokeWidth(2);
    properties->setStrokeOpacity(0.5);
    properties->setOpacity(0.75);
    properties->setFillColor(MVVector3{0, 1, 0});
    properties->setShadowColor(MVVector3{0.25f, 0, 0});
    properties->setStrokeColor(MVVector3{0, 0, 0.5f});
    properties->setShadowOpacity(0.5);
    auto quad = std::make_shared<QVQuadModel>(
        MVQuadCorners{pf::Point{100, 100}, pf::Point{300, 100}, pf::Point{300, 300}, pf::Point{100, 300}});
    return std::make_shared<QVVGObjectModel>(std::make_shared<QVVGShapeImportModel>(identifier, type), properties,
                                             quad);
}

// Spacing and alignment appear twice with different values: the import model holds defaults of
// 0.05, 0.1 and 1, while the properties hold 0.1, -0.25 and 2. A loaded text therefore shows which
// source it took: an advancement of 0.1 comes from the properties, 0.05 from the import model.
// Keep the two sets apart when changing either.
std::shared_ptr<QVVGObjectModel> textModel(const std::string& characters) {
    QVVGRegisterClasses();
    auto properties = std::make_shared<QVVGTextPropertiesModel>();
    properties->setShadowOffsetX(3);
    properties->setShadowOffsetY(-2);
    properties->setShadowBlurRadius(1);
    properties->setShadowColor(MVVector3{0.25f, 0, 0});
    properties->setShadowOpacity(0.5);
    properties->setFillColor(MVVector3{0, 1, 0});
    properties->setStrokeColor(MVVector3{0, 0, 0.5f});
    properties->setStrokeWidth(1.5);
    properties->setOpacity(0.75);
    properties->setFillColorOpacity(0.8);
    properties->setAdvancementFactor(0.1);
    properties->setLineHeightFactor(-0.25);
    properties->setTextAlignment(2);
    auto quad = std::make_shared<QVQuadModel>(
        MVQuadCorners{pf::Point{100, 100}, pf::Point{400, 100}, pf::Point{400, 200}, pf::Point{100, 200}});
    // The first argument names the font, so the text tests need a font called Arial on the
    // machine.
    return std::make_shared<QVVGObjectModel>(
        std::make_shared<QVVGTextImportModel>("Arial", characters, 0.05, 0.1, 1), properties, quad);
}

// What the callbacks of one operation recorded. Both callbacks raise calls, so an operation that
// answers twice, or both succeeds and fails, ends with 2. The count is a plain int that the main
// thread reads while it waits, so the callbacks are expected on that thread too; onMainThread
// records whether they were.
struct LoadOutcome {
    std::shared_ptr<QVVGObject> object;
    std::optional<pf::Error> error;
    int calls = 0;
    bool onMainThread = false;
};

// Call this before start(), or the answer could come before there is a callback to take it. Each
// callback holds the outcome by shared pointer, so the record outlives a test body that returns
// early on a failed ASSERT. The outcome holds the loaded object and not the operation, so the two
// do not keep each other alive.
std::shared_ptr<LoadOutcome> attach(QVVGObjectRequestOperation& operation) {
    auto outcome = std::make_shared<LoadOutcome>();
    operation.setCompletionBlockWithSuccess(
        [outcome](std::shared_ptr<QVVGObject> object) {
            outcome->object = std::move(object);
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        },
        [outcome](pf::Error error) {
            outcome->error = std::move(error);
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        });
    return outcome;
}

// Returns whether an answer came within the first limit of 30. The callbacks are delivered by the
// main run loop, so blocking the thread here instead of running the loop would hold them back.
bool waitFor(const std::shared_ptr<LoadOutcome>& outcome) {
    const bool answered = pf::RunLoop::main()->runUntil([&] { return outcome->calls > 0; }, 30);
    // The condition is never true, so this pass runs for its full 0.05. It gives a wrongly
    // repeated callback time to arrive and be counted; without it a check that calls is 1 would
    // prove little.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    return answered;
}

// An operation whose work waits, once begun, until the test lets it go on.
class HeldOperation : public QVVGObjectRequestOperation {
public:
    using QVVGObjectRequestOperation::QVVGObjectRequestOperation;
    // Fulfilled by the worker as it enters its work. A promise can be set only once, so each
    // HeldOperation can be started only once.
    std::promise<void> began;
    // Fulfilled by the test. The worker stays blocked until then, so a test has to set it before
    // it waits for the outcome.
    std::promise<void> go;

protected:
    // Reports that the work has begun, waits for the test, and only then runs the real work.
    // Whatever the test does between the two promises, such as cancelling, is thus in place before
    // the base class's step starts.
    void startAssetOperation() override {
        began.set_value();
        go.get_future().wait();
        QVVGObjectRequestOperation::startAssetOperation();
    }
};

}  // namespace

TEST(QVVGObjectLoaderTest, LoadsADecalWithItsAppearanceAndPlaceThroughTheCache) {
    // The test keeps its own hold on the cache it gives the loader, so that it can look inside
    // after the load.
    auto cache = std::make_shared<QVVGShapeLayerCache>();
    QVVGObjectLoader loader(cache);
    auto model = decalModel("DecalHeart", QVVGObjectType(QVVGObjectTypeMutableShape));
    auto loaded = loader.vgObjectFromModel(*model);
    ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
    auto shape = std::dynamic_pointer_cast<QVVGMutableShape>(loaded.value());
    ASSERT_TRUE(shape);
    // Compares pointers: the object holds the very import model it was given, not an equal copy.
    EXPECT_EQ(shape->importModel(), model->importModel());
    EXPECT_EQ(shape->shadowOffsetY(), -2);
    EXPECT_EQ(shape->strokeOpacity(), 0.5);
    EXPECT_EQ(shape->fillColor(), (MVVector3{0, 1, 0}));
    EXPECT_TRUE(shape->quad()->isEqual(MVQuad(model->spatialModel()->corners())));
    // What the object saves is what it was loaded from.
    EXPECT_TRUE(shape->model()->isEqual(*model)) << shape->model()->description() << "\n" << model->description();
    // The tree is cached under the identifier; the plain kind of the same file comes from there.
    QVVGShapeImportModel plain("DecalHeart", QVVGObjectType(QVVGObjectTypeShape));
    // The decal was loaded as the mutable kind, yet a lookup with the plain kind must find its
    // tree. The kind therefore has no part in the cache key.
    ASSERT_TRUE(cache->layersForImportModel(plain));
    auto second = loader.vgShapeFromImportModel(plain);
    ASSERT_TRUE(second);
    EXPECT_FALSE(std::dynamic_pointer_cast<QVVGMutableShape>(second));
    // Two objects made from one cached tree must not share a front layer, or a change to one
    // decal's layers would show in the other.
    EXPECT_NE(second->frontLayer(), shape->frontLayer());
}

// Each kind's object, and the properties model an object of it saves, are of its table's classes.
TEST(QVVGObjectLoaderTest, EachKindLoadsAsItsTablesClasses) {
    QVVGObjectLoader loader;
    // The order matters: the loop uses the index as the kind's numeric value, so the plain shape
    // must be at 0, the mutable shape at 1 and the text at 2. The two class tables below follow
    // the same order.
    const std::shared_ptr<QVVGObjectModel> models[] = {decalModel("DecalHeart", QVVGObjectType(QVVGObjectTypeShape)),
                                                       decalModel("DecalHeart", QVVGObjectType(QVVGObjectTypeMutableShape)),
                                                       textModel("Hello")};
    const pf::Class* objectClasses[] = {&QVVGShape::staticClass(), &QVVGMutableShape::staticClass(),
                                        &QVVGText::staticClass()};
    // Both shape kinds save the same properties class, so the first two entries are alike on
    // purpose.
    const pf::Class* propertiesClasses[] = {&QVVGShapePropertiesModel::staticClass(),
                                            &QVVGShapePropertiesModel::staticClass(),
                                            &QVVGTextPropertiesModel::staticClass()};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const QVVGObjectType type = models[kind]->importModel()->type();
        ASSERT_EQ(type.value(), static_cast<std::uint64_t>(kind));
        // Classes are compared by address, so each has to be one single object however it is
        // reached.
        EXPECT_EQ(&QVVGObjectTypeClassOfVGObject(type), objectClasses[kind]);
        auto loaded = loader.vgObjectFromModel(*models[kind]);
        ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
        // Looks at the object's actual class. A mutable shape returned for the plain kind would
        // still pass as a QVVGShape in a cast, but fails here.
        EXPECT_EQ(&loaded.value()->objectClass(), &QVVGObjectTypeClassOfVGObject(type));
        ASSERT_TRUE(loaded.value()->model()->propertiesModel());
        EXPECT_EQ(&loaded.value()->model()->propertiesModel()->objectClass(),
                  &QVVGObjectTypeClassOfVGObjectPropertiesModel(type));
        EXPECT_EQ(&QVVGObjectTypeClassOfVGObjectPropertiesModel(type), propertiesClasses[kind]);
    }
}

TEST(QVVGObjectLoaderTest, ModelsThatGiveNoObjectAreErrorsNamingTheImportModel) {
    QVVGObjectLoader loader(std::make_shared<QVVGShapeLayerCache>());
    std::vector<std::shared_ptr<QVVGObjectModel>> models;
    // DecalHeart loads under its plain name in other tests, so the spellings with a folder or dots
    // check that an identifier is not followed as a path.
    for (const char* identifier : {"NoSuchDecal", "../resources/DecalHeart", "en.lproj/Localizable", ".."})
        models.push_back(decalModel(identifier, QVVGObjectType(QVVGObjectTypeShape)));
    auto outOfRange = decalModel("DecalHeart", QVVGObjectType(QVVGObjectTypeShape));
    // The model's setter takes the value without complaint; the range is checked when the model is
    // made into an object. The same drawing with a stroke width of 2 loads.
    outOfRange->propertiesModel()->setStrokeWidth(50);
    models.push_back(outOfRange);
    auto noQuad = decalModel("DecalHeart", QVVGObjectType(QVVGObjectTypeShape));
    // A quad model whose corners were never given is an error, whereas a null spatial model is
    // allowed and gives an object without a quad.
    noQuad->setSpatialModel(std::make_shared<QVQuadModel>());
    models.push_back(noQuad);
    // Texts: a font the machine lacks, an import model of the base class naming the text kind,
    // stored spacing out of the text's range, and an alignment the platform does not have.
    auto noFont = std::make_shared<QVVGTextImportModel>();
    // The identifier is set afterwards because the constructor that takes a font name throws when
    // the font is missing. This way the model exists and the loader has to refuse it.
    noFont->setIdentifier("No Such Font Family Qv");
    models.push_back(std::make_shared<QVVGObjectModel>(noFont, nullptr, nullptr));
    auto baseText = std::make_shared<QVVGObjectImportModel>();
    baseText->setIdentifier("Arial");
    baseText->setType(QVVGObjectType(QVVGObjectTypeText));
    models.push_back(std::make_shared<QVVGObjectModel>(baseText, nullptr, nullptr));
    // Both texts are well-formed models and must read without error; only loading rejects them. In
    // the raw string the \n stays a JSON escape, which the parser turns into a line break, so the
    // second text has two lines for its spacing to act on.
    for (const char* stored : {R"js({"identifier": "Arial", "text": "ab", "defaultCharacterSpacing": 3})js",
                               R"js({"identifier": "Arial", "text": "a\nb", "defaultLineSpacing": -2})js"}) {
        auto read = pf::JsonModelAdapter::modelFromJson<QVVGTextImportModel>(pf::Json::parse(stored).value());
        ASSERT_TRUE(read.ok()) << stored;
        models.push_back(std::make_shared<QVVGObjectModel>(read.value(), nullptr, nullptr));
    }
    auto badAlignment = textModel("Quarvel");
    // The cast needs no check because textModel() always makes this properties class. An alignment
    // of 2 loads in the text test; 9 does not.
    std::static_pointer_cast<QVVGTextPropertiesModel>(badAlignment->propertiesModel())->setTextAlignment(9);
    models.push_back(badAlignment);
    for (const auto& model : models) {
        auto loaded = loader.vgObjectFromModel(*model);
        ASSERT_FALSE(loaded.ok()) << model->description();
        EXPECT_EQ(loaded.error().domain(), QVErrorDomain);
        EXPECT_EQ(loaded.error().code(), 1);
        // The failing item must be the same import model object, not an equal one, so a caller can
        // tell which request went wrong.
        EXPECT_EQ(loaded.error().userInfo()[QVFailingItemKey].asObject(), model->importModel());
    }
}

// A shipped drawing cut short, emptied, of no drawing, or removed: the decal's model gives no
// object, and the error (and the log) name the file and what is wrong in it.
TEST(QVVGObjectLoaderTest, ADamagedOrMissingDrawingIsNamedWithWhatIsWrongInIt) {
    qvtest::TemporaryDirectory folder{"quarvel-drawings"};
    std::string shipped;
    {
        std::ifstream in(qvtest::sourceDir() / "resources" / "DecalHeart.svg", std::ios::binary);
        // Copies the raw bytes up to the end of the file. If the file could not be opened, the
        // string stays empty.
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Stops the test when the drawing could not be read. Half of nothing is nothing, and Cut.svg
    // would then merely repeat the case of Empty.svg.
    ASSERT_GT(shipped.size(), 100u);
    // Each temporary stream is closed at the end of its statement, so the files are complete on
    // disk before the loader opens them.
    std::ofstream(folder.path() / "Cut.svg") << shipped.substr(0, shipped.size() / 2);
    std::ofstream(folder.path() / "Empty.svg") << "";
    // Well-formed XML, so it passes the first check and reaches the next one, for a drawing with
    // neither size nor shape.
    std::ofstream(folder.path() / "Blank.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";
    const struct {
        const char* identifier;
        const char* said;
    } cases[] = {
        {"Cut", "\u201cCut.svg\u201d is damaged: the vector file is not well-formed XML"},
        {"Empty", "\u201cEmpty.svg\u201d is damaged: the vector file is not well-formed XML"},
        {"Blank", "\u201cBlank.svg\u201d is damaged: it has neither a size nor a shape"},
        {"Gone", "\u201cGone.svg\u201d is missing from the application's files"},
    };
    // With no cache, and the temporary folder as the bundle, an identifier such as "Cut" can only
    // lead to Cut.svg in that folder.
    QVVGObjectLoader loader(nullptr, pf::Bundle::atPath(folder.path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto& log = CapturingLogTarget::shared();
        auto loaded = loader.vgObjectFromModel(*decalModel(c.identifier, QVVGObjectType(QVVGObjectTypeShape)));
        ASSERT_FALSE(loaded.ok());
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix; the description may go on with more detail.
        EXPECT_EQ(qv_errorCauseDescription(loaded.error()).rfind(c.said, 0), 0u)
            << qv_errorCauseDescription(loaded.error());
        bool said = false;
        // Each expected sentence names its own file, so a line logged for another case cannot
        // satisfy this one.
        for (const auto& line : log.lines()) said = said || line.find(c.said) != std::string::npos;
        EXPECT_TRUE(said) << "the log names the file";
        // Loading by import model alone reports the same trouble as a null shape, with no error to
        // ask.
        EXPECT_FALSE(loader.vgShapeFromImportModel(QVVGShapeImportModel(c.identifier, QVVGObjectType(QVVGObjectTypeShape))));
    }
}

TEST(QVVGObjectLoaderTest, RequestOperationsLoadOffTheMainThreadAndReportOnTheMainQueue) {
    auto cache = std::make_shared<QVVGShapeLayerCache>();
    auto model = decalModel("DecalRing", QVVGObjectType(QVVGObjectTypeShape));
    auto operation = std::make_shared<QVVGObjectRequestOperation>(model, cache);
    auto outcome = attach(*operation);
    operation->start();
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMainThread);
    // On failure the message shows the operation's own error, if it gave one, since a missing
    // object alone says little.
    ASSERT_TRUE(outcome->object) << (outcome->error ? outcome->error->debugDescription() : "");
    EXPECT_TRUE(outcome->object->model()->isEqual(*model));

    // A failed load must answer too, with the error and no object, so a caller can rely on hearing
    // back.
    auto missing = std::make_shared<QVVGObjectRequestOperation>(
        decalModel("NoSuchDecal", QVVGObjectType(QVVGObjectTypeShape)), cache);
    auto failed = attach(*missing);
    missing->start();
    ASSERT_TRUE(waitFor(failed));
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(failed->error->code(), 1);
    EXPECT_FALSE(failed->object);
}

TEST(QVVGObjectLoaderTest, CancelledRequestsEndWithCodeZeroBeforeAndAfterTheirStart) {
    auto model = decalModel("DecalHeart", QVVGObjectType(QVVGObjectTypeShape));
    {
        auto operation = std::make_shared<QVVGObjectRequestOperation>(model, nullptr);
        auto outcome = attach(*operation);
        operation->cancel();
        // The cancelled operation is still started, and it must then answer with the failure
        // callback rather than stay silent.
        operation->start();
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), 0);
        EXPECT_FALSE(operation->vgObject());
    }
    {
        // Cancelled once its work has been taken up by the queue: it fails as cancelled.
        auto operation = std::make_shared<HeldOperation>(model, nullptr);
        auto outcome = attach(*operation);
        auto began = operation->began.get_future();
        operation->start();
        // From here the worker is known to be inside its work, so the cancellation below cannot
        // slip in before the start and repeat the previous case.
        ASSERT_EQ(began.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        operation->cancel();
        // Released only after cancel(), so the work goes on with the cancellation already made. In
        // the other order it might finish first and succeed.
        operation->go.set_value();
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome->calls, 1);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), 0);
    }
    {
        // A cancellation after the finish changes nothing.
        auto operation = std::make_shared<QVVGObjectRequestOperation>(model, nullptr);
        auto outcome = attach(*operation);
        operation->start();
        ASSERT_TRUE(waitFor(outcome));
        // The outcome has already been delivered, so the operation must neither gain an error nor
        // lose the object it gave.
        operation->cancel();
        EXPECT_FALSE(operation->error());
        EXPECT_TRUE(outcome->object);
    }
}

TEST(QVVGObjectLoaderTest, TextsLoadBothWaysAndSaveTheModelTheyCameFrom) {
    const auto model = textModel("Two\nlines");
    QVVGObjectLoader loader;
    auto loaded = loader.vgObjectFromModel(*model);
    ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
    auto text = std::dynamic_pointer_cast<QVVGText>(loaded.value());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->importModel(), model->importModel());
    EXPECT_EQ(text->lines()->attributedString().string(), "Two\nlines");
    EXPECT_EQ(text->textAlignment(), 2);
    // The value in the properties wins over the import model's default of 0.05. Decimals such as
    // 0.1 have no exact binary form, so these checks allow for rounding in the last places.
    EXPECT_DOUBLE_EQ(text->advancementFactor(), 0.1);
    EXPECT_DOUBLE_EQ(text->lineHeightFactor(), -0.25);
    EXPECT_DOUBLE_EQ(text->fillColorOpacity(), 0.8);
    EXPECT_EQ(text->fillColor(), (MVVector3{0, 1, 0}));
    EXPECT_TRUE(text->quad()->isEqual(MVQuad(model->spatialModel()->corners())));
    EXPECT_TRUE(text->model()->isEqual(*model)) << text->model()->description() << "\n" << model->description();

    // Saved as JSON and read back (as a store or the playback steps keep it), the model keeps
    // the text's characters and spacing defaults and loads into an equal text.
    auto json = text->model()->JSONValue();
    ASSERT_TRUE(json.ok());
    auto read = QVVGObjectModel::modelFromJSON(json.value());
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    // Nothing may be lost on the way through JSON, including the text's line break and decimals
    // such as 0.1.
    EXPECT_TRUE(read.value()->isEqual(*model));
    auto again = loader.vgObjectFromModel(*read.value());
    ASSERT_TRUE(again.ok()) << again.error().debugDescription();
    EXPECT_TRUE(again.value()->model()->isEqual(*model));
    EXPECT_EQ(std::dynamic_pointer_cast<QVVGText>(again.value())->lines()->attributedString(),
              text->lines()->attributedString());

    // Kept as a keyed archive (the store's and the in-feature history's form), likewise.
    auto archive = pf::KeyedArchiver::archivedData(pf::Value(std::static_pointer_cast<pf::Object>(text->model())));
    ASSERT_TRUE(archive.ok()) << archive.error().debugDescription();
    auto unarchived = pf::KeyedUnarchiver::unarchiveObject<QVVGObjectModel>(archive.value());
    ASSERT_TRUE(unarchived.ok()) << unarchived.error().debugDescription();
    // The import model has to come back as the text class. One of the base class that merely names
    // the text kind is refused by the loader, so losing the class here would make the next load
    // fail.
    ASSERT_TRUE(std::dynamic_pointer_cast<QVVGTextImportModel>(unarchived.value()->importModel()));
    auto fromArchive = loader.vgObjectFromModel(*unarchived.value());
    ASSERT_TRUE(fromArchive.ok()) << fromArchive.error().debugDescription();
    EXPECT_TRUE(fromArchive.value()->model()->isEqual(*model));

    // Only the import model: the text's defaults, the model's spacing, no quad.
    auto bare = loader.vgObjectFromModel(QVVGObjectModel(model->importModel(), nullptr, nullptr));
    ASSERT_TRUE(bare.ok());
    auto bareText = std::dynamic_pointer_cast<QVVGText>(bare.value());
    EXPECT_FALSE(bareText->quad());
    EXPECT_DOUBLE_EQ(bareText->advancementFactor(), 0.05);
    EXPECT_EQ(bareText->textAlignment(), 1);

    // Through a request operation, off the main thread, reported on the main queue.
    auto operation = std::make_shared<QVVGObjectRequestOperation>(model, nullptr);
    auto outcome = attach(*operation);
    operation->start();
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_TRUE(outcome->onMainThread);
    ASSERT_TRUE(outcome->object) << (outcome->error ? outcome->error->debugDescription() : "");
    EXPECT_TRUE(outcome->object->model()->isEqual(*model));

    auto cancelled = std::make_shared<QVVGObjectRequestOperation>(model, nullptr);
    auto cancelledOutcome = attach(*cancelled);
    cancelled->cancel();
    cancelled->start();
    ASSERT_TRUE(waitFor(cancelledOutcome));
    ASSERT_TRUE(cancelledOutcome->error);
    EXPECT_EQ(cancelledOutcome->error->code(), 0);

    // Cancelled once its work has been taken up: it fails as cancelled, object loaded or not.
    auto held = std::make_shared<HeldOperation>(model, nullptr);
    auto heldOutcome = attach(*held);
    auto began = held->began.get_future();
    held->start();
    ASSERT_EQ(began.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    held->cancel();
    held->go.set_value();
    ASSERT_TRUE(waitFor(heldOutcome));
    ASSERT_TRUE(heldOutcome->error);
    EXPECT_EQ(heldOutcome->error->code(), 0);

    auto missingFont = std::make_shared<QVVGTextImportModel>();
    missingFont->setIdentifier("No Such Font Family Qv");
    auto failing = std::make_shared<QVVGObjectRequestOperation>(
        std::make_shared<QVVGObjectModel>(missingFont, nullptr, nullptr), nullptr);
    auto failed = attach(*failing);
    failing->start();
    ASSERT_TRUE(waitFor(failed));
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(failed->error->code(), 1);
    // The pointer given to the operation comes back in the error, so the failing item survives the
    // trip through the other thread.
    EXPECT_EQ(failed->error->userInfo()[QVFailingItemKey].asObject(), missingFont);
}
