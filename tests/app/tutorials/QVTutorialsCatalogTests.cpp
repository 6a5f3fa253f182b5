/*
 * Checks how catalogue data becomes tutorial models: which entries are kept, how picture addresses
 * are resolved, and what is reported about bad input. The server address and the allowed hosts
 * form one policy that goes into the parser with the data, so a refused picture loses its address
 * while its tutorial stays. A separate Python reading of the same fixture serves as the reference
 * for the parsed fields. The last test runs the parser over the shipped catalogue and looks for
 * its pictures on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "app/foundation/localization/QVError.h"
#include "app/tutorials/catalog/QVRemoteTutorialsProvider.h"
#include "app/tutorials/catalog/QVTutorialsCatalog.h"
#include "platform/foundation/Json.h"
#include "tests/app/tutorials/TutorialsTestSupport.h"
#include "tests/support/CapturingLogTarget.h"

namespace {

// The trailing slash matters: a relative address replaces what follows the last slash, so
// "a/b.jpg" lands inside the version folder. Without the slash it would land beside it.
const char* const kServer = "http://127.0.0.1:8000/v1.2.8/";

// The server plus one further host. The host is written in lower case here and partly in capitals
// in the test data, so matching has to ignore case. The result of parsing is used unchecked, so
// kServer must stay a valid address.
QVTutorialsURLPolicy policy() {
    return {*pf::Url::fromString(kServer), {"cdn.quarvel.test"}};
}

// Copies just the characters, without a closing zero, so the parser sees the same bytes that a
// file or a reply would hold.
pf::Data data(const std::string& text) { return pf::Data(text.begin(), text.end()); }

// A catalog as a server may send it: two good tutorials (one with a picture used twice, one
// without thumbnail and with a slide without pictures), and tutorials that must be left out.
const char* const kFixtureCatalog = R"JSON({
  "tutorials": [
    {"key": "Light & Shade", "title": "Light", "difficulty": "easy", "thumbnail": "light/thumb.jpg",
     "slides": [
       {"key": "a", "title": "One", "text": "First", "images": [{"image": "light/1.jpg", "label": "x"},
                                                                {"image": "light/2.jpg", "label": "y"}]},
       {"key": "b", "title": "Two", "text": "Second", "images": [{"image": "light/1.jpg", "label": "again"}]}]},
    {"title": "No key", "difficulty": "easy", "slides": [{"key": "a"}]},
    {"key": "odd", "title": "Odd", "difficulty": "expert", "slides": [{"key": "a"}]},
    {"key": "empty", "title": "Empty", "difficulty": "medium", "slides": []},
    {"key": "none", "title": "None", "difficulty": "medium"},
    {"key": "typed", "title": 5, "difficulty": "medium", "slides": [{"key": "a"}]},
    {"key": "cdn", "title": "Far", "difficulty": "advanced",
     "slides": [{"key": "a", "title": "A", "text": "T",
                 "images": [{"image": "https://CDN.quarvel.test/pic.png", "label": "cdn"}]},
                {"key": "b", "title": "B", "text": "U"}]},
    {"key": "Light & Shade", "title": "Duplicate", "difficulty": "easy", "slides": [{"key": "z"}]}
  ]
})JSON";

// Python reads the same file with its json module and applies the catalog's rules by itself.
const char* const kPythonReference = R"PY(
import json, sys
from urllib.parse import urljoin
names = {"easy": 0, "medium": 1, "advanced": 2}
server = sys.argv[2]
catalog = json.load(open(sys.argv[1]))
out = []
for t in catalog["tutorials"]:
    if not isinstance(t.get("key"), str) or not t["key"]: continue
    if t.get("difficulty") not in names: continue
    if not isinstance(t.get("slides"), list) or not t["slides"]: continue
    if not isinstance(t.get("title", ""), str): continue
    urls = []
    if "thumbnail" in t: urls.append(urljoin(server, t["thumbnail"]))
    for s in t["slides"]:
        for e in s.get("images", []):
            urls.append(urljoin(server, e["image"]))
    out.append({"key": t["key"], "title": t.get("title", ""), "difficulty": names[t["difficulty"]],
                "thumbnail": urljoin(server, t["thumbnail"]) if "thumbnail" in t else None,
                "slides": [[s.get("key", ""), s.get("title", ""), s.get("text", ""),
                            [e.get("label", "") for e in s.get("images", [])]] for s in t["slides"]],
                "all": urls})
print(json.dumps(out))
)PY";

}  // namespace

// Two readers of one text have to agree. Of the fixture's eight entries three remain: the first,
// the one with the far picture, and the duplicate, which stays in the list although a lookup by
// its key finds the earlier one. A rule missing on one side shows up as a different count.
TEST(QVTutorialsCatalogTests, ParsedModelsAgreeWithPythonFieldByField) {
    qvtest::TemporaryDirectory dir;
    std::ofstream(dir.path() / "catalog.json") << kFixtureCatalog;
    auto out = qvtest::runPython(kPythonReference, {(dir.path() / "catalog.json").string(), kServer});
    if (!out) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    const auto expected = nlohmann::json::parse(*out);

    auto catalog = QVTutorialsCatalog::catalogFromData(data(kFixtureCatalog), policy());
    ASSERT_TRUE(catalog) << catalog.error().debugDescription();
    // Stops the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ((*catalog)->tutorials.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& model = *(*catalog)->tutorials[i];
        const auto& reference = expected[i];
        SCOPED_TRACE(model.key);
        EXPECT_EQ(model.key, reference["key"].get<std::string>());
        EXPECT_EQ(model.title, reference["title"].get<std::string>());
        EXPECT_EQ(model.difficulty, reference["difficulty"].get<std::uint64_t>());
        // The reference writes null for a tutorial without a thumbnail, so absence is compared as
        // such and not as an empty address.
        if (reference["thumbnail"].is_null())
            EXPECT_FALSE(model.thumbnail);
        else
            EXPECT_EQ(model.thumbnail ? model.thumbnail->absoluteString() : "", reference["thumbnail"].get<std::string>());
        ASSERT_EQ(model.slides.size(), reference["slides"].size());
        for (std::size_t s = 0; s < model.slides.size(); ++s) {
            EXPECT_EQ(model.slides[s].key, reference["slides"][s][0].get<std::string>());
            EXPECT_EQ(model.slides[s].title, reference["slides"][s][1].get<std::string>());
            EXPECT_EQ(model.slides[s].text, reference["slides"][s][2].get<std::string>());
            ASSERT_EQ(model.slides[s].images.size(), reference["slides"][s][3].size());
            for (std::size_t e = 0; e < model.slides[s].images.size(); ++e)
                EXPECT_EQ(model.slides[s].images[e].label, reference["slides"][s][3][e].get<std::string>());
        }
        // The order counts and repeats stay: thumbnail first, then slide by slide. The first
        // tutorial gives four addresses, its thumbnail, 1, 2 and 1 again.
        std::vector<std::string> all;
        for (const auto& url : model.allImageURLs()) all.push_back(url.absoluteString());
        EXPECT_EQ(all, reference["all"].get<std::vector<std::string>>());
    }
    // The first of two tutorials with one key wins; an unknown key finds none.
    EXPECT_EQ((*catalog)->tutorialWithKey("Light & Shade")->title, "Light");
    EXPECT_EQ((*catalog)->tutorialWithKey("odd"), nullptr);
    EXPECT_EQ((*catalog)->tutorialWithKey("empty"), nullptr) << "a tutorial without slides is left out";
}

// Draws the line between a broken catalogue and an empty one. Text that is not JSON, a top level
// that is not an object, or a "tutorials" that is missing or not an array is an error. An array
// with only bad entries succeeds with zero tutorials.
TEST(QVTutorialsCatalogTests, DataThatIsNoCatalogFailsWithInvalidData) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::size_t tutorials;
    };
    const Case cases[] = {
        {"array", "[1, 2]", false, 0},
        {"no JSON", "tutorials?", false, 0},
        {"no list", R"({"tutorials": {}})", false, 0},
        {"missing list", R"({})", false, 0},
        {"empty list", R"({"tutorials": []})", true, 0},
        {"only bad entries", R"({"tutorials": [3, "x", {"key": "k"}]})", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto catalog = QVTutorialsCatalog::catalogFromData(data(c.text), policy());
        // Must stop on a mismatch, since the branches below read either the value or the error,
        // and only one of them is there.
        ASSERT_EQ(bool(catalog), c.ok);
        if (c.ok)
            EXPECT_EQ((*catalog)->tutorials.size(), c.tutorials);
        else
            EXPECT_EQ(catalog.error().code(), QVErrorCodeInvalidData);
    }
}

// An address passes in one of two ways: it stays below the server's own folder, or it uses https
// on an allowed host. Plain http on the allowed host is refused, and so is the server's host on
// another port.
TEST(QVTutorialsCatalogTests, PictureAddressesStayOnTheServerOrAllowedHttpsHosts) {
    struct Case {
        const char* text;
        const char* resolved;  // none: refused
    };
    // "../../secret.jpg" names the right server but climbs out of the version folder, so it is
    // refused, while "/v1.2.8/c.jpg" starts at the root and still lands inside. A host in mixed
    // case passes and keeps its spelling.
    const Case cases[] = {
        {"a/b.jpg", "http://127.0.0.1:8000/v1.2.8/a/b.jpg"},
        {"/v1.2.8/c.jpg", "http://127.0.0.1:8000/v1.2.8/c.jpg"},
        {"https://cdn.quarvel.test/x.png", "https://cdn.quarvel.test/x.png"},
        {"https://CDN.Quarvel.test/x.png", "https://CDN.Quarvel.test/x.png"},
        {"http://cdn.quarvel.test/x.png", nullptr},
        {"https://evil.test/x.png", nullptr},
        {"file:///etc/passwd", nullptr},
        {"//evil.test/x.png", nullptr},
        {"../../secret.jpg", nullptr},
        {"/other/x.jpg", nullptr},
        {"http://127.0.0.1:9000/v1.2.8/a.jpg", nullptr},
        {"ftp://cdn.quarvel.test/x.png", nullptr},
        {"", nullptr},
    };
    const auto p = policy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = p.resolve(c.text);
        if (c.resolved) {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->absoluteString(), c.resolved);
        } else {
            // The message is built only if the check fails, that is, when url holds a value, so an
            // empty one is not dereferenced.
            EXPECT_FALSE(url) << url->absoluteString();
        }
    }
    // A file server keeps its pictures inside its own folder.
    const QVTutorialsURLPolicy files{*pf::Url::fromString("file:///opt/quarvel/tutorials/v1.2.8/"), {}};
    EXPECT_TRUE(files.resolve("a/b.jpg"));
    EXPECT_FALSE(files.resolve("../../../../etc/passwd"));
    EXPECT_FALSE(files.resolve("file:///etc/passwd"));
    // "%2e" is an encoded dot, so this spells "../../secret". A comparison of the raw text alone
    // would not see the climb.
    EXPECT_FALSE(files.resolve("%2e%2e/%2e%2e/secret"));
}

// Refusing a picture empties its address but keeps its entry, so the slide still has 2 images and
// the labels stay in place. Of the three addresses given, thumbnail included, only one is left in
// the full list.
TEST(QVTutorialsCatalogTests, RefusedPicturesAreDroppedAndTheRestStays) {
    const char* text = R"JSON({"tutorials": [{"key": "k", "title": "T", "difficulty": "medium",
        "thumbnail": "file:///etc/passwd",
        "slides": [{"key": "a", "images": [{"image": "https://evil.test/x.png", "label": "bad"},
                                            {"image": "ok.jpg", "label": "good"}]}]}]})JSON";
    auto catalog = QVTutorialsCatalog::catalogFromData(data(text), policy());
    ASSERT_TRUE(catalog);
    ASSERT_EQ((*catalog)->tutorials.size(), 1u);
    const auto& tutorial = *(*catalog)->tutorials[0];
    EXPECT_FALSE(tutorial.thumbnail);
    ASSERT_EQ(tutorial.slides[0].images.size(), 2u);
    EXPECT_FALSE(tutorial.slides[0].images[0].image);
    const auto all = tutorial.allImageURLs();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].absoluteString(), std::string(kServer) + "ok.jpg");
}

// A hostile catalogue of ten thousand refused picture addresses says the refusal once, with its
// count, not once per address; the tutorials it holds are still read.
TEST(QVTutorialsCatalogTests, ThousandsOfRefusedAddressesAreSaidOnceWithTheirCount) {
    std::string images;
    // The comma goes before each entry except number 0, which keeps the list valid JSON without a
    // trailing comma.
    for (int i = 0; i < 10025; ++i)
        images += std::string(i ? "," : "") + "{\"image\": \"https://evil.test/" + std::to_string(i) + ".png\"}";
    // The two extra tutorials share an unknown difficulty, which makes a second cause with two
    // occurrences.
    const std::string text = R"({"tutorials": [{"key": "k", "title": "T", "difficulty": "medium", "slides": [
        {"key": "a", "images": [)" + images + R"(]}]}, {"key": "odd", "difficulty": "expert", "slides": [{"key": "a"}]},
        {"key": "odder", "difficulty": "expert", "slides": [{"key": "a"}]}]})";
    auto& log = CapturingLogTarget::shared();
    auto catalog = QVTutorialsCatalog::catalogFromData(data(text), policy());
    ASSERT_TRUE(catalog);
    ASSERT_EQ((*catalog)->tutorials.size(), 1u);
    // The refused entries are all still there, only without an address.
    EXPECT_EQ((*catalog)->tutorials[0]->slides[0].images.size(), 10025u);
    std::vector<std::string> warnings;
    for (const auto& line : log.lines())
        if (line.find("[WARNING]") != std::string::npos) warnings.push_back(line);
    // Each cause names its first case and counts the rest: 10025 addresses give one named and
    // 10024 more, two unknown difficulties give "odd" and 1 more.
    ASSERT_EQ(warnings.size(), 2u) << "one line per cause";
    EXPECT_NE(warnings[0].find("the picture address 'https://evil.test/0.png' is not allowed and is left out "
                               "(and 10024 more like it)"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("Tutorial 'odd' has no known difficulty"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("(and 1 more like it)"), std::string::npos) << warnings[1];
}

// Equality goes by content: a copy at another place in memory is equal, and two null pointers are
// equal, while null never equals a model.
TEST(QVTutorialsCatalogTests, ModelEqualityAndTheCatalogFileName) {
    auto a = qvtest::makeTutorial("a");
    auto copy = std::make_shared<QVTutorialModel>(*a);
    EXPECT_TRUE(qv_tutorialsEqual(a, copy));
    // Changes one text deep inside the copy, so a comparison that stopped at the key or title
    // would miss it.
    copy->slides[1].text = "changed";
    EXPECT_FALSE(qv_tutorialsEqual(a, copy));
    EXPECT_TRUE(qv_tutorialsEqual(nullptr, nullptr));
    EXPECT_FALSE(qv_tutorialsEqual(a, nullptr));

    // This server address has no trailing slash. Plain relative resolution would replace "v1.2.8"
    // with the file name; the address expected below keeps the folder.
    QVRemoteTutorialsProvider provider(*pf::Url::fromString("https://tutorials.test/v1.2.8"), {}, nullptr);
    EXPECT_EQ(QVRemoteTutorialsProvider::catalogModelPathWithLanguage("de"), "tutorials-de.json");
    EXPECT_EQ(provider.catalogURLWithLanguage("de").absoluteString(), "https://tutorials.test/v1.2.8/tutorials-de.json");
    EXPECT_EQ(QVRemoteTutorialsProvider::defaultAllowedHosts(provider.tutorialsServer()),
              std::set<std::string>{"tutorials.test"});
}

// Uses the resource folder itself as the server and allows no other host, so a picture address
// that leads outside the folder is refused and missing from the models.
TEST(QVTutorialsCatalogTests, TheShippedCatalogIsCompleteAndItsPicturesExist) {
    const auto folder = qvtest::sourceDir() / "resources" / "tutorials" / "v1.2.8";
    // Built from an unescaped path, because the folder's location may hold characters such as
    // spaces that an address must encode.
    const auto server = *pf::Url::fromUnescapedString("file://" + folder.string() + "/");
    auto json = pf::Json::readFile(folder / "tutorials-en.json");
    ASSERT_TRUE(json);
    auto catalog = QVTutorialsCatalog::catalogFromJSON(*json, {server, {}});
    ASSERT_TRUE(catalog);
    // The parser drops bad entries without failing, so only a comparison with the raw number of
    // entries shows that one was lost.
    ASSERT_EQ((*catalog)->tutorials.size(), json->asDictionary()->find(pf::Value("tutorials"))->asArray()->size())
        << "every shipped tutorial is kept";
    // A set, so its size of 3 at the end means that three different difficulties occur, however
    // many tutorials share one.
    std::set<std::uint64_t> difficulties;
    for (const auto& tutorial : (*catalog)->tutorials) {
        difficulties.insert(tutorial->difficulty);
        ASSERT_TRUE(tutorial->thumbnail) << tutorial->key;
        for (const auto& url : tutorial->allImageURLs())
            EXPECT_TRUE(std::filesystem::is_regular_file(url.path())) << url.absoluteString();
    }
    EXPECT_EQ(difficulties.size(), 3u) << "all three difficulties are shipped";
}
