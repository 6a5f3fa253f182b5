#include "app/features/common/frames/QVPatternModels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "MVKit/MVTransformers.h"
#include "app/features/common/frames/QVImageTileableFrameProcessor.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {

// A bundle folder holding only a catalogue file with the given text (none when null).
class PatternBundle {
public:
    explicit PatternBundle(const char* json) {
        if (json) std::ofstream(directory_.path() / "QVPatternModels.json") << json;
    }
    pf::Bundle bundle() const { return *pf::Bundle::atPath(directory_.path()); }

private:
    qvtest::TemporaryDirectory directory_{"quarvel-patterns"};
};

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    return output;
}

MVVector3 scannedColor(const std::string& text) {
    auto value = MVTransformers::MVVector3Transformer()->transformedValue(pf::Value(text));
    EXPECT_TRUE(value.ok());
    return MVVector3Value(*value);
}

class QVPatternModelsTest : public gputest::GPUTest3 {};

// The shipped catalogue, read by Python's json and its images' headers read by hand: every image
// an entry names exists as a PNG of the sides its entry needs (square, and powers of two for the
// tileable ones; masks one-channel), and the solid pattern is there. Python prints each entry's
// tiling and colour, which the catalogue must read the same.
TEST_F(QVPatternModelsTest, ShippedCatalogueAgreesWithPythonsJsonAndItsImagesExist) {
    const auto resources = qvtest::sourceDir() / "resources";
    const std::string script = R"PY(
import json, struct, sys, re, os
folder = sys.argv[1]
models = json.load(open(os.path.join(folder, 'QVPatternModels.json')))
assert isinstance(models, dict), 'root is not an object'
assert 'QVFramePatternSolid' in models, 'no solid pattern'
def header(name):
    path = os.path.join(folder, name + '.png')
    assert os.path.isfile(path), 'missing image ' + name
    data = open(path, 'rb').read(26)
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG: ' + name
    width, height, depth, colour = struct.unpack('>IIBB', data[16:26])
    return width, height, colour
def power_of_two(n):
    return n >= 1 and n & (n - 1) == 0
for name, entry in sorted(models.items()):
    tileable = entry.get('isTileable', False)
    for key in ('baseTextureName', 'baseMaskTextureName'):
        if key in entry:
            w, h, colour = header(entry[key])
            if tileable:
                assert power_of_two(w) and power_of_two(h), name + ': sides not powers of two'
            else:
                assert w == h, name + ': not square'
            if key == 'baseMaskTextureName':
                assert colour == 0, name + ': mask is not one-channel grey'
    colour = entry.get('suggestedColor', '(1, 1, 1)')
    parts = re.fullmatch(r'\(\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\)', colour)
    assert parts, name + ': colour ' + colour
    rgb = [float(p) for p in parts.groups()]
    assert all(0 <= c <= 1 for c in rgb), name + ': colour out of range'
    print(name, int(tileable), entry.get('angle', 0.0), *rgb)
print('ok')
)PY";
    // A folder of this run's own: test programs run side by side.
    qvtest::TemporaryDirectory folder("quarvel-pattern-catalogue");
    const auto scriptPath = folder.path() / "check.py";
    std::ofstream(scriptPath) << script;
    const std::string output = runCommand("python3 " + scriptPath.string() + " " + resources.string() + " 2>&1");
    ASSERT_NE(output.find("\nok\n"), std::string::npos) << output;

    QVPatternModels catalogue(*pf::Bundle::atPath(resources));
    std::istringstream lines(output);
    std::size_t entries = 0;
    for (std::string name; lines >> name && name != "ok"; ++entries) {
        int tileable;
        double angle, r, g, b;
        lines >> tileable >> angle >> r >> g >> b;
        auto entry = catalogue.entryNamed(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->isTileable(), tileable != 0) << name;
        EXPECT_DOUBLE_EQ(entry->angle(), angle) << name;
        EXPECT_NEAR(entry->suggestedColor().x, r, 1e-6) << name;
        EXPECT_NEAR(entry->suggestedColor().y, g, 1e-6) << name;
        EXPECT_NEAR(entry->suggestedColor().z, b, 1e-6) << name;
        // Every pattern loads with real images and makes a layer of its kind.
        auto model = catalogue.modelNamed(name);
        ASSERT_TRUE(model->baseMaskTexture() || model->baseTexture()) << name;
        auto input = MVTexture::byteRGBATextureWithSize({64, 48});
        auto frame = std::make_shared<QVImageFrame>(model->baseTexture(), model->baseMaskTexture(), nullptr, 0,
                                                    model->mapBaseToFullImageSize());
        if (model->isTileable())
            QVImageTileableFrameProcessor(input, input).setImageFrame(frame, model->angle(), model->translation());
        else
            QVImageFrameProcessor(input, input).setImageFrame(frame);
    }
    EXPECT_EQ(entries, catalogue.models().size());
    EXPECT_GE(entries, 5u);
}

// Entries are filled in when the file loads, so reading one never writes to it: threads that look
// patterns up together only read.
TEST_F(QVPatternModelsTest, EntriesHoldTheirDefaultsFromLoadingAndNeverChange) {
    PatternBundle files(R"J({"QVFramePatternSolid": {}, "Grey": {"suggestedColor": "(0.5, 0.5, 0.5)"}})J");
    QVPatternModels catalogue(files.bundle());
    auto solid = catalogue.entryNamed("QVFramePatternSolid");
    ASSERT_TRUE(solid);
    EXPECT_TRUE(solid->suggestedColorIsSet());
    const pf::Dictionary before = solid->dictionaryValue();
    EXPECT_EQ(solid->suggestedColor().x, 1.f);
    EXPECT_EQ(solid->suggestedColor().z, 1.f);
    auto model = catalogue.modelNamed("QVFramePatternSolid");
    EXPECT_EQ(solid->dictionaryValue(), before);
    EXPECT_EQ(model->suggestedColor().y, 1.f);
    EXPECT_EQ(catalogue.entryNamed("Grey")->suggestedColor().y, 0.5f);
    // An entry's JSON form reads back as an equal entry.
    auto json = pf::JsonModelAdapter::jsonFromModel(*catalogue.entryNamed("Grey"));
    ASSERT_TRUE(json.ok());
    auto back = pf::JsonModelAdapter::modelFromJson<QVPatternModelLight>(*json);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE((*back)->isEqual(*catalogue.entryNamed("Grey")));
    EXPECT_EQ(QVPatternModelLight::serializableKeyPaths().size(),
              pf::Model::propertyKeys(QVPatternModelLight::staticClass()).size());
}

// Lookups from several threads at once, each with a GL context of its own (a preset thumbnail on
// the GPU queue beside the main thread): each gets its own textures of the same pixels, and the
// shared entries read the same throughout.
TEST_F(QVPatternModelsTest, ThreadsLookPatternsUpTogether) {
    const QVPatternModels catalogue(*pf::Bundle::atPath(qvtest::sourceDir() / "resources"));
    const cv::Mat dots = catalogue.modelNamed("QVFramePatternDots")->baseTexture()->image();
    const cv::Mat grain = catalogue.modelNamed("QVFramePatternPaperGrain")->baseMaskTexture()->image();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            auto threadContext = gputest::makeContext(3);
            MVGLContext::setCurrentContext(threadContext);
            for (int i = 0; i < 15; ++i) {
                auto a = catalogue.modelNamed("QVFramePatternDots");
                auto b = catalogue.storedModelNamed("QVFramePatternPaperGrain");
                const MVVector3 colour = catalogue.entryNamed("QVFramePatternDots")->suggestedColor();
                if (!gputest::sameImages(a->baseTexture()->image(), dots) ||
                    !gputest::sameImages(b->baseMaskTexture()->image(), grain) || colour.x != 0.16f)
                    ++mismatches;
            }
            MVGLContext::setCurrentContext(nullptr);
        });
    for (int i = 0; i < 15; ++i) catalogue.modelNamed("QVFramePatternStripes");
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// What an entry's images give: neither makes a full 1 x 1 mask and no base; one alone leaves the
// other absent; a name the bundle lacks is drawn without that image; every lookup makes new
// textures of the same pixels.
TEST_F(QVPatternModelsTest, LookupsMakeTexturesOfTheirOwnFromTheEntrysImages) {
    PatternBundle files(R"J({
        "QVFramePatternSolid": {},
        "BaseOnly": {"baseTextureName": "PatternDots"},
        "MaskOnly": {"baseMaskTextureName": "PatternDotsMask"},
        "Missing": {"baseTextureName": "NoSuchPatternImage", "baseMaskTextureName": "PatternDotsMask"},
        "Tiled": {"isTileable": true, "angle": 4.0, "translation": "(0.25, -0.5)", "mapBaseToFullImageSize": true}
    })J");
    QVPatternModels catalogue(files.bundle());

    auto solid = catalogue.modelNamed("QVFramePatternSolid");
    EXPECT_FALSE(solid->baseTexture());
    ASSERT_TRUE(solid->baseMaskTexture());
    EXPECT_EQ(solid->baseMaskTexture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(solid->baseMaskTexture()->image().channels(), 1);
    EXPECT_EQ(solid->baseMaskTexture()->image().at<uchar>(0, 0), 255);

    auto baseOnly = catalogue.modelNamed("BaseOnly");
    ASSERT_TRUE(baseOnly->baseTexture());
    EXPECT_EQ(baseOnly->baseTexture()->size(), cv::Size2d(32, 32));
    EXPECT_FALSE(baseOnly->baseMaskTexture());
    auto maskOnly = catalogue.modelNamed("MaskOnly");
    EXPECT_FALSE(maskOnly->baseTexture());
    ASSERT_TRUE(maskOnly->baseMaskTexture());
    EXPECT_EQ(maskOnly->baseMaskTexture()->image().channels(), 1);

    std::shared_ptr<QVPatternModel> missing;
    ASSERT_NO_THROW(missing = catalogue.modelNamed("Missing"));
    EXPECT_FALSE(missing->baseTexture());
    EXPECT_TRUE(missing->baseMaskTexture());

    auto again = catalogue.modelNamed("BaseOnly");
    EXPECT_NE(again.get(), baseOnly.get());
    EXPECT_NE(again->baseTexture().get(), baseOnly->baseTexture().get());
    EXPECT_TRUE(gputest::sameImages(again->baseTexture()->image(), baseOnly->baseTexture()->image()));

    // Carried as they are; the angle outside -pi to pi fails only in the tileable processor.
    auto tiled = catalogue.modelNamed("Tiled");
    EXPECT_TRUE(tiled->isTileable());
    EXPECT_TRUE(tiled->mapBaseToFullImageSize());
    EXPECT_EQ(tiled->angle(), 4.0);
    EXPECT_EQ(tiled->translation().x, 0.25f);
    EXPECT_EQ(tiled->translation().y, -0.5f);
    auto input = MVTexture::byteRGBATextureWithSize({8, 8});
    QVImageTileableFrameProcessor processor(input, input);
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] {
                        processor.setImageFrame(std::make_shared<QVImageFrame>(), tiled->angle(), {0, 0});
                    }),
                    "angle <= self.maxAngle");
}

// Names from the application's own models must be in the catalogue; names read back from stored
// state fall back to the solid pattern.
TEST_F(QVPatternModelsTest, UnknownNamesAssertUnlessTheyComeFromStoredState) {
    PatternBundle files(R"J({"QVFramePatternSolid": {"suggestedColor": "(0.25, 0.5, 0.75)"}, "Dots": {
        "baseTextureName": "PatternDots"}})J");
    QVPatternModels catalogue(files.bundle());
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { catalogue.modelNamed("dots"); }),
                    "patternModels.models[patternName]");
    EXPECT_FALSE(catalogue.entryNamed("dots"));

    auto fallback = catalogue.storedModelNamed("RemovedLongAgo");
    ASSERT_TRUE(fallback);
    EXPECT_FALSE(fallback->baseTexture());
    EXPECT_EQ(fallback->suggestedColor().y, 0.5f);
    EXPECT_TRUE(catalogue.storedModelNamed("Dots")->baseTexture());
}

// A pattern item of a shipped feature file edited by hand: a value that is no name, or a name the
// catalogue lacks, gives no pattern and a logged error naming the item, never an assertion.
TEST_F(QVPatternModelsTest, PatternItemsGiveTheirNameOnlyWhenTheCatalogueHasIt) {
    EXPECT_EQ(QVPatternModels::patternNameOfItemValue(pf::Value(std::string("QVFramePatternDots")), "Patterns.Dots"),
              std::optional<std::string>("QVFramePatternDots"));
    auto& log = CapturingLogTarget::shared();
    for (const pf::Value& value :
         {pf::Value(std::string("QVFramePatternGone")), pf::Value(std::string()), pf::Value(3.0), pf::Value()}) {
        log.clear();
        std::optional<std::string> name;
        EXPECT_NO_THROW(name = QVPatternModels::patternNameOfItemValue(value, "Patterns.Odd")) << value.description();
        EXPECT_FALSE(name) << value.description();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_CONTAINS(log.lines().front(), "The pattern item Patterns.Odd names no pattern");
    }
}

// A catalogue that cannot be read is an internal inconsistency with the reason.
TEST_F(QVPatternModelsTest, DamagedCataloguesLeaveTheSolidPatternAndSayWhy) {
    struct Case {
        const char* json;
        const char* reason;                // in the one logged error
        std::vector<std::string> patterns;  // what the catalogue offers then
    };
    const std::vector<std::string> solid{"QVFramePatternSolid"};
    const Case cases[] = {
        {nullptr, "it is not in the bundle", solid},
        {"{\"QVFramePatternSolid\": {", "Malformed JSON", solid},
        {"[{}]", "its top level is not an object", solid},
        {R"J({"QVFramePatternSolid": {}, "Hot": {"suggestedColor": "(1.5, 0, 0)"}})J", "the pattern Hot", solid},
        {R"J({"QVFramePatternSolid": {}, "Odd": {"isTileable": "yes"}})J", "the pattern Odd", solid},
        {R"J({"QVFramePatternSolid": {}, "Odd": {"baseTextureName": 7}})J", "the pattern Odd", solid},
        {R"J({"Dots": {}})J", "lacks \"QVFramePatternSolid\"", {"Dots", "QVFramePatternSolid"}},
    };
    auto& log = CapturingLogTarget::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(no file)");
        PatternBundle files(c.json);
        log.clear();
        std::optional<QVPatternModels> catalogue;
        ASSERT_NO_THROW(catalogue.emplace(files.bundle()));
        std::vector<std::string> offered;
        for (const auto& [name, entry] : catalogue->models()) offered.push_back(name);
        EXPECT_EQ(offered, c.patterns);
        ASSERT_TRUE(catalogue->entryNamed("QVFramePatternSolid"));
        std::vector<std::string> errors;
        for (const auto& line : log.lines())
            if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("QVPatternModels.json"), std::string::npos) << errors[0];
    }
}

// The colour text is read by the kit's three-float transformer: it takes exactly what
// sscanf(" ( %f , %f , %f ) ") takes whole, and a text that does not scan gives black.
TEST_F(QVPatternModelsTest, ColourTextsReadAsSscanfReadsThem) {
    const std::vector<std::string> texts = {
        "(1, 0.5, 0)", "( 0.25 ,0.5,1 )", "(1e-1, 2E-1, .3)", "(0,0,0)",    "  (0.5, 0.5, 0.5)", "(+0.5, 0.25, 1)",
        "(1, 2)",      "1, 2, 3",         "(1, 2, 3",         "(1, 2, 3)x", "(a, b, c)",         "",
        "(1; 2; 3)",   "(1, 2, 3, 4)",    "((1, 2, 3))",      "(0.5,,0.5)", "(0.5, 0.5, 0.5) )",
    };
    for (const std::string& text : texts) {
        float r = 0, g = 0, b = 0;
        int consumed = -1;
        const bool scans = std::sscanf(text.c_str(), " ( %f , %f , %f )%n", &r, &g, &b, &consumed) == 3 &&
                           consumed == static_cast<int>(text.size());
        const MVVector3 expected = scans ? MVVector3{r, g, b} : MVVector3{0, 0, 0};
        const MVVector3 read = scannedColor(text);
        EXPECT_EQ(read.x, expected.x) << '"' << text << '"';
        EXPECT_EQ(read.y, expected.y) << '"' << text << '"';
        EXPECT_EQ(read.z, expected.z) << '"' << text << '"';
    }
    // A colour that does not scan loads as black.
    PatternBundle files(R"J({"QVFramePatternSolid": {"suggestedColor": "red"}})J");
    const MVVector3 black = QVPatternModels(files.bundle()).entryNamed("QVFramePatternSolid")->suggestedColor();
    EXPECT_EQ(black.x + black.y + black.z, 0.f);
}

// Entries are read-only once loaded: a bounded colour set out of range raises and changes nothing.
TEST_F(QVPatternModelsTest, SuggestedColourIsRangeChecked) {
    QVPatternModelLight entry;
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] {
                        entry.setSuggestedColor({0, 1.01f, 0});
                    }),
                    "suggestedColor <= self.maxSuggestedColor");
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] {
                        entry.setSuggestedColor({-0.01f, 0, 0});
                    }),
                    "suggestedColor >= self.minSuggestedColor");
    EXPECT_FALSE(entry.suggestedColorIsSet());
    entry.setSuggestedColor({0, 1, 0.5f});
    EXPECT_EQ(entry.suggestedColor().z, 0.5f);
}

}  // namespace
