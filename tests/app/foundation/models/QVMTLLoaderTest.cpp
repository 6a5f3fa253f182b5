/*
 * Writes JSON and property-list files into a temporary bundle, loads them as models and checks
 * both the values and the error texts. On the way from file to model a processor replaces "muxer"
 * dictionaries with the alternative that fits the device, the screen height or the split-screen
 * mode, so one file yields different models under different device profiles. The profile and the
 * default injector are shared state: a test sets the profile before it loads muxed values, and the
 * fixture puts the earlier injector back afterwards.
 */
#include "app/foundation/models/QVMTLLoader.h"

#include <fstream>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVJSONDemuxerProcessor.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVJSONProcessor.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {

// The untyped extras property keeps nested dictionaries and lists as they come out of processing,
// which lets a test look inside them; the typed ones show that a resolved value still has to match
// its property's type.
class PanelModel : public pf::Model {
    PF_CLASS(PanelModel, pf::Model)
public:
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(double, height, Height, 0)
    PF_PROPERTY(std::vector<std::string>, items, Items)
    PF_PROPERTY(pf::Value, extras, Extras)
};

class QVMTLLoaderTest : public DeviceProfileFixture {
protected:
    void SetUp() override {
        DeviceProfileFixture::SetUp();
        // The default injector is process-wide, so the current one is saved before it is replaced;
        // otherwise later tests would run with this fixture's single module.
        previous_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
    }
    void TearDown() override {
        pf::Injector::setDefaultInjector(previous_);
        DeviceProfileFixture::TearDown();
    }

    void writeJSON(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a load reads it.
        std::ofstream(bundle_.path() / (name + ".json")) << text;
    }
    void writePlist(const std::string& name, const pf::Value& value) {
        // A failed ASSERT in a helper leaves only the helper: the calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(
            pf::PropertyList::writeFile(value, bundle_.path() / (name + ".plist"), pf::PropertyList::Format::Xml).ok());
    }
    std::shared_ptr<PanelModel> load(const std::string& name) {
        return QVMTLLoader(pf::Bundle::atPath(bundle_.path())).modelNamed<PanelModel>(name);
    }
    // Why the file cannot be read, as the loader answers it.
    std::string failure(const std::string& name) {
        auto model = QVMTLLoader(pf::Bundle::atPath(bundle_.path())).loadModelNamed(name, PanelModel::staticClass());
        // A load that succeeds yields a text that contains none of the expected causes, so a
        // failure that did not happen shows up in the comparison.
        if (model.ok()) return "no failure";
        return qv_errorCauseDescription(model.error());
    }

    qvtest::TemporaryDirectory bundle_{"quarvel-models"};
    std::shared_ptr<pf::Injector> previous_;
};

const char* kMuxed = R"({
  "title": {"type": "muxer", "selectBy": "device", "muxedValue": {"iphone": "Phone", "ipad": "Pad"}},
  "height": {"type": "muxer", "selectBy": "screenHeight", "muxedValue": {"568": 72, "736": 110}},
  "items": [
    "always",
    {"type": "muxer", "selectBy": "device", "muxedValue": {"ipad": "pad only"}},
    {"type": "muxer", "selectBy": "device", "muxedValue": {"default":
      {"type": "muxer", "selectBy": "screenHeight", "muxedValue": {"480": "small", "1024": "large"}}}}
  ],
  "extras": {
    "kind": {"type": "gradient", "stops": [
      {"type": "muxer", "selectBy": "splitScreenMode",
       "muxedValue": {"QVSplitScreenModeFullScreen": "full", "QVSplitScreenModeLandscape30Percent": "narrow"}}]},
    "phoneOnly": {"type": "muxer", "selectBy": "device", "muxedValue": {"iphone": true}}
  }
})";

TEST_F(QVMTLLoaderTest, MuxedValuesFollowTheDeviceProfile) {
    writeJSON("Panel", kMuxed);

    use(profile(667));
    auto phone = load("Panel");
    EXPECT_EQ(phone->title(), "Phone");
    EXPECT_EQ(phone->height(), 110);  // 69 points from 736 against 99 from 568
    // The second element has only an "ipad" alternative and no default, so it vanishes and the
    // list closes up. The third falls to "default", whose inner muxer compares 667 with 480 and
    // 1024: 187 points against 357, hence "small".
    EXPECT_EQ(phone->items(), (std::vector<std::string>{"always", "small"}));
    EXPECT_EQ(phone->extras()["kind"]["type"], pf::Value("gradient"));  // another "type" stays as it is
    EXPECT_EQ(phone->extras()["kind"]["stops"][0], pf::Value("full"));
    EXPECT_EQ(phone->extras()["phoneOnly"], pf::Value(true));

    use(profile(1024));
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    // The split-screen mode follows the window's width relative to the screen: 768 * 0.32 is
    // 245.76 points, which counts as the 30 percent mode although it is not exactly that share.
    window->setFrame(pf::Rect::make(0, 0, 768 * 0.32, 1024));
    auto pad = load("Panel");
    EXPECT_EQ(pad->title(), "Pad");
    // 1024 lies beyond both keys; 736 is 288 points away and 568 is 456, so the nearer one still
    // applies.
    EXPECT_EQ(pad->height(), 110);
    EXPECT_EQ(pad->items(), (std::vector<std::string>{"always", "pad only", "large"}));
    EXPECT_EQ(pad->extras()["kind"]["stops"][0], pf::Value("narrow"));
    EXPECT_FALSE(pad->extras().asDictionary()->contains(pf::Value("phoneOnly")));  // no alternative: key dropped

    use(profile(568));
    EXPECT_EQ(load("Panel")->height(), 72);
}

TEST_F(QVMTLLoaderTest, JSONWinsOverAPropertyListOfTheSameName) {
    writePlist("Both", pf::Value(pf::Dictionary{{pf::Value("title"), pf::Value("from plist")}}));
    // Only a property list exists under this name and its title is a muxer, so this also shows
    // that property lists go through the same processing as JSON.
    writePlist(
        "OnlyPlist",
        pf::Value(pf::Dictionary{
            {pf::Value("title"),
             pf::Value(pf::Dictionary{
                 {pf::Value("type"), pf::Value("muxer")},
                 {pf::Value("selectBy"), pf::Value("device")},
                 {pf::Value("muxedValue"), pf::Value(pf::Dictionary{{pf::Value("default"), pf::Value("plist")}})}})}}));
    writeJSON("Both", R"({"title": "from json"})");
    EXPECT_EQ(load("Both")->title(), "from json");
    EXPECT_EQ(load("OnlyPlist")->title(), "plist");
}

TEST_F(QVMTLLoaderTest, FailuresNameTheirCause) {
    writeJSON("Broken", R"({"title": )");
    writeJSON("List", R"(["a"])");
    writeJSON("WrongType", R"({"height": "tall"})");
    writeJSON("NoDemuxer", R"({"title": {"type": "muxer", "selectBy": "colour", "muxedValue": {}}})");
    writeJSON("NoSelector", R"({"title": {"type": "muxer", "muxedValue": {}}})");
    writeJSON("NoValue", R"({"title": {"type": "muxer", "selectBy": "device"}})");
    writeJSON("BadHeight", R"({"title": {"type": "muxer", "selectBy": "screenHeight", "muxedValue": {"tall": "x"}}})");
    writeJSON("EmptyHeight", R"({"title": {"type": "muxer", "selectBy": "screenHeight", "muxedValue": {}}})");
    writeJSON("BadMode", R"({"title": {"type": "muxer", "selectBy": "splitScreenMode", "muxedValue": {"Half": "x"}}})");
    // Cut off inside the dictionary, and with no Corrupt.json beside it, so the loader falls back
    // to the property list and fails while reading it.
    std::ofstream(bundle_.path() / "Corrupt.plist") << "<plist><dict><key>title</key>";
    const std::string folder = bundle_.path().string() + "/";
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"Missing", "\u201cMissing.json\u201d is missing from the application's files, and there is no "
                    "\u201cMissing.plist\u201d in its place"},
        {"Broken", "The file " + folder + "Broken.json cannot be read: Malformed JSON: at byte "},
        {"List", "The file " + folder + "List.json cannot be read: its root is not a dictionary"},
        {"Corrupt", "The file " + folder + "Corrupt.plist cannot be read: "},
        // The file, the class and the key that was refused.
        {"WrongType", "The file " + folder + "WrongType.json cannot be read: "},
        {"WrongType", "height"},
        {"NoDemuxer", "the muxer chooses by \"colour\", which is not a known way to choose"},
        {"NoSelector", "the muxer does not say what it chooses by"},
        {"NoValue", "the muxer has no alternatives"},
        {"BadHeight", "the screen height muxer's key \"tall\" is not a number"},
        {"EmptyHeight", "the screen height muxer has no alternatives"},
        {"BadMode", "the split screen muxer's key \"Half\" is not a split screen mode"},
    };
    // The expected texts are fragments, since further detail can follow the fixed part; one file
    // can therefore appear twice, as WrongType does for its path and for the refused key.
    for (const auto& c : cases) {
        EXPECT_NE(failure(c.name).find(c.message), std::string::npos) << c.name << ": " << failure(c.name);
        EXPECT_EQ(failure(c.name).find("couldn't be completed"), std::string::npos) << c.name << ": " << failure(c.name);
    }
    // The form that answers none says the cause once in the log, never as an assertion.
    for (const char* name : {"Missing", "Broken", "List", "Corrupt", "WrongType", "NoDemuxer", "NoValue", "BadHeight",
                             "EmptyHeight", "BadMode"}) {
        SCOPED_TRACE(name);
        auto& log = CapturingLogTarget::shared();
        std::shared_ptr<PanelModel> none;
        EXPECT_NO_THROW(none = load(name));
        EXPECT_FALSE(none);
        std::vector<std::string> errors;
        // The lines are gathered before failure(name) is called below, so nothing that second load
        // might log can enter the count.
        for (const auto& line : log.lines())
            if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(failure(name)), std::string::npos) << errors[0];
        // Leaving out the first letter matches both "Assertion" and "assertion".
        EXPECT_EQ(errors[0].find("ssertion"), std::string::npos) << errors[0];
    }
    // An absent bundle or a class that is not a Model is a caller's mistake and throws, unlike a
    // bad file, which comes back as an error or as null.
    EXPECT_THROW({ QVMTLLoader loader{std::optional<pf::Bundle>()}; }, MVInvalidArgumentException);
    EXPECT_THROW(QVMTLLoader(pf::Bundle::atPath(bundle_.path()))
                     .modelFromDictionary(pf::Value(pf::Dictionary{}), pf::Object::staticClass()),
                 MVInvalidArgumentException);
}

TEST_F(QVMTLLoaderTest, ProcessorLeavesItsInputAloneAndResolvesOnlyTheChosenBranch) {
    QVJSONProcessor processor({std::make_shared<QVJSONDemuxerProcessor>()});
    auto input = pf::Json::parse(
        R"({"a": {"type": "muxer", "selectBy": "device", "muxedValue": {"iphone": 1,
             "ipad": {"type": "muxer", "selectBy": "nobody", "muxedValue": {}}}}, "b": null})");
    ASSERT_TRUE(input.ok());
    // Kept to compare with after processing: the input must still hold its muxers even though the
    // output holds what they chose.
    const pf::Value before = *input;
    use(profile(667));
    auto processed = processor.processJSONValue(*input);  // the pad branch's bad muxer is never read
    ASSERT_TRUE(processed.ok());
    const pf::Value& out = *processed;
    EXPECT_EQ(out["a"], pf::Value(1));
    EXPECT_TRUE(out["b"].isNull());  // a JSON null stays; only a dropped muxer leaves its key out
    EXPECT_EQ(*input, before);
    // With no processors given the walk changes nothing, so the muxers come back unresolved.
    auto unprocessed = QVJSONProcessor().processJSONValue(before);
    ASSERT_TRUE(unprocessed.ok());
    EXPECT_EQ(*unprocessed, before);
    EXPECT_THROW(QVJSONDemuxerProcessor(QVJSONDemuxerProcessor::Demuxers{}), MVInvalidArgumentException);
}

}  // namespace
