/*
 * Checks how a tutorial deep link yields a starting slide and a tutorial key, comparing each with
 * an independent reference as well as fixed values. The slide cases run against a table and C's
 * strtoll, while the keys are compared with what Python's unquote makes of the same paths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/tutorials/screens/QVTutorialDeepLinkHandler.h"
#include "tests/app/tutorials/TutorialsTestSupport.h"

namespace {

// Dereferences the parse result unchecked, so the text must form a valid URL.
pf::Url link(const std::string& text) { return *pf::Url::fromString(text); }

}  // namespace

// The fragment is read as C's strtoll reads it, then kept within the slides.
TEST(QVTutorialDeepLinkTests, FragmentsFollowStrtollAndStayWithinTheSlides) {
    struct Case {
        const char* fragment;  // none: no fragment at all
        std::uint64_t slides;
        std::uint64_t expected;
    };
    // "99" with 5 slides stops at index 4, the last one; the twenty-digit number saturates in
    // strtoll and ends at 2 of 3 slides.
    const Case cases[] = {
        {"-4", 5, 0}, {"99", 5, 4}, {"3abc", 5, 3}, {" 2", 5, 2}, {"", 5, 0},   {nullptr, 5, 0}, {"2", 5, 2},
        {"+1", 5, 1}, {"abc", 5, 0}, {"0", 5, 0},  {"4", 5, 4},  {"2", 0, 0},   {"99999999999999999999", 3, 2},
    };
    for (const auto& c : cases) {
        // Escaping carries the leading space of " 2" through the URL; an empty fragment still
        // leaves a bare "#", unlike nullptr.
        const std::string text = std::string("https://edit.quarvel.com/tutorials/k") +
                                 (c.fragment ? "#" + pf::Url::percentEscaped(c.fragment) : std::string());
        SCOPED_TRACE(text);
        const std::uint64_t slide = QVTutorialDeepLinkHandler::startingSlideFromDeepLink(link(text), c.slides);
        EXPECT_EQ(slide, c.expected);
        // The reference: strtoll on the same text, clamped by hand.
        if (c.fragment && c.slides > 0) {
            // Zero slides stay out because slides - 1 would wrap, giving clamp an upper bound
            // below 0.
            char* end = nullptr;
            const long long value = std::strtoll(c.fragment, &end, 10);
            const long long clamped = end == c.fragment ? 0 : std::clamp<long long>(value, 0, c.slides - 1);
            EXPECT_EQ(slide, static_cast<std::uint64_t>(clamped));
        }
    }
}

TEST(QVTutorialDeepLinkTests, KeysAreTheDecodedLastComponentAsPythonUnquotes) {
    // "a%2Fb" must be split before decoding: the key is "a/b", not "b".
    const std::vector<std::string> paths = {"/tutorials/Light%20%26%20Shade", "/tutorials/x/K", "/tutorials/clarity",
                                            "/tutorials/%C3%A9t%C3%A9", "/tutorials/a%2Fb"};
    auto out = qvtest::runPython(R"PY(
import json, sys
from urllib.parse import unquote
print(json.dumps([unquote([c for c in p.split("/") if c][-1]) for p in json.loads(sys.argv[1])]))
)PY",
                                 {nlohmann::json(paths).dump()});
    if (!out) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    const auto expected = nlohmann::json::parse(*out).get<std::vector<std::string>>();
    ASSERT_EQ(expected.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        // The added "#2" must not show up in the key.
        auto key = QVTutorialDeepLinkHandler::tutorialKeyFromDeepLink(link("https://edit.quarvel.com" + paths[i] + "#2"));
        ASSERT_TRUE(key);
        EXPECT_EQ(*key, expected[i]);
    }
    EXPECT_EQ(expected[0], "Light & Shade");
    EXPECT_FALSE(QVTutorialDeepLinkHandler::tutorialKeyFromDeepLink(link("https://edit.quarvel.com")));
}
