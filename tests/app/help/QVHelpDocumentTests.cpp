/*
 * Feeds small JSON texts to the help document parser and checks section lookup, default slideshow
 * timings and the errors for malformed input. The parse helper does the JSON step and hands the
 * value on under the fixed name "HelpTest", which the error messages are then expected to quote.
 */
#include "app/help/documents/QVHelpDocument.h"

#include <gtest/gtest.h>

#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"

namespace {
namespace QVHelpDocumentTests_ {

// Text that is not JSON at all fails the expectation and goes on as a null value, so the tables
// below hold only well-formed JSON whose content may be wrong. The last argument is null, so texts
// are not looked up and keep their keys.
pf::Result<std::shared_ptr<QVHelpDocument>> parse(const std::string& json) {
    auto value = pf::Json::parse(json);
    EXPECT_TRUE(value.ok()) << json;
    return QVHelpDocument::helpDocumentWithJSON(value.valueOr(pf::Value()), "HelpTest", nullptr);
}

TEST(QVHelpDocumentTests, SectionsAreFoundByKeyAndTopic) {
    // The table covers a topic with a matching section, one whose key matches nothing and one
    // whose key occurs twice. The items mix complete ones with ones that lack their image, video
    // or images.
    auto document = parse(R"({
        "tableOfContents": {"QVHelpTopicMask": "mask", "QVHelpTopicTool": "nowhere", "QVHelpTopicPreset": "dup"},
        "sections": [
            {"key": "intro", "title": "Intro.Title", "items": [{"type": "text", "text": "Intro.Body", "image": "x.png"}]},
            {"key": "dup", "items": []},
            {"key": "mask", "items": [{"type": "image", "image": "clarity/mask.png", "title": "T"},
                                      {"type": "video", "video": "clarity/mask.mp4"},
                                      {"type": "image"}, {"type": "video"}, {"type": "slideshow"}]},
            {"key": "dup", "title": "Second"}
        ]})");
    ASSERT_TRUE(document.ok()) << document.error().debugDescription();
    const auto& d = **document;
    // No topic at all means the first section, unlike a topic that cannot be resolved, which gives
    // null.
    EXPECT_EQ(d.sectionForTopic(std::nullopt), d.sections[0]);
    // The topic maps to the key "mask", which belongs to the third section, index 2.
    EXPECT_EQ(d.sectionForTopic(QVHelpTopic::enumWithValue(QVHelpTopicMask)), d.sections[2]);
    EXPECT_EQ(d.sectionForTopic(QVHelpTopic::enumWithValue(QVHelpTopicTool)), nullptr);      // key names no section
    EXPECT_EQ(d.sectionForTopic(QVHelpTopic::enumWithValue(QVHelpTopicContour)), nullptr);   // not listed
    EXPECT_EQ(d.sectionForTopic(QVHelpTopic::enumWithValue(QVHelpTopicPreset)), d.sections[1]);  // the earlier one
    // Counts the entries of the table of contents, including the one whose key names no section.
    EXPECT_EQ(d.topics().size(), 3u);
    EXPECT_TRUE(d.sections[0]->hasTitle());
    EXPECT_FALSE(d.sections[1]->hasTitle());
    // A text item's "image" is ignored; items without their medium name nothing; names are unique.
    EXPECT_EQ(d.allResourceFilenames(), (std::set<std::string>{"clarity/mask.png", "clarity/mask.mp4"}));
    // Without a table the keys stand for themselves.
    EXPECT_EQ(*std::dynamic_pointer_cast<QVHelpTextItem>(d.sections[0]->items[0])->text, "Intro.Body");

    auto bare = parse(R"({"sections": [{"key": "a"}]})");
    ASSERT_TRUE(bare.ok());
    // Without a table of contents no topic resolves, and the lookup does not fall back to the
    // first section.
    EXPECT_EQ((*bare)->sectionForTopic(QVHelpTopic::enumWithValue(QVHelpTopicMask)), nullptr);
    EXPECT_EQ((*bare)->sectionForTopic(std::nullopt), (*bare)->sections[0]);
    // An empty object is a valid document. Having no sections, it gives null even when no topic is
    // asked for.
    auto empty = parse("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ((*empty)->sectionForTopic(std::nullopt), nullptr);
    EXPECT_EQ((*empty)->sectionForTopic(QVHelpTopic::enumWithValue(QVHelpTopicOverview)), nullptr);
}

TEST(QVHelpDocumentTests, SlideshowDurationsFollowTheTransitionUnlessWritten) {
    // Holds the JSON of one item and the values expected after parsing, with the transition as its
    // number: 0 for "curtain" or none given, 1 for "fade".
    struct Case {
        const char* item;
        std::uint64_t transition;
        double still, change;
    };
    // The defaults depend on the transition: 1.25 and 1.25 for curtain, 1.5 and 0.65 for fade. A
    // written duration replaces only its own value: fade with a stillDuration of 3 still changes
    // in 0.65, and a transitionDuration of 0.5 leaves the still time at 1.25.
    const Case table[] = {
        {R"({"type": "slideshow"})", 0, 1.25, 1.25},
        {R"({"type": "slideshow", "transition": "curtain"})", 0, 1.25, 1.25},
        {R"({"type": "slideshow", "transition": "fade"})", 1, 1.5, 0.65},
        {R"({"type": "slideshow", "transition": "fade", "stillDuration": 3})", 1, 3, 0.65},
        {R"({"type": "slideshow", "transitionDuration": 0.5})", 0, 1.25, 0.5},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.item);
        auto document = parse(std::string(R"({"sections": [{"key": "a", "items": [)") + c.item + "]}]}");
        ASSERT_TRUE(document.ok()) << document.error().debugDescription();
        // The cast gives null for any other item type, so the assertion after it also checks that
        // "slideshow" was recognised.
        auto slideshow = std::dynamic_pointer_cast<QVHelpSlideshowItem>((*document)->sections[0]->items[0]);
        ASSERT_TRUE(slideshow);
        EXPECT_EQ(slideshow->transition, c.transition);
        EXPECT_DOUBLE_EQ(slideshow->stillDuration, c.still);
        EXPECT_DOUBLE_EQ(slideshow->transitionDuration, c.change);
    }
}

TEST(QVHelpDocumentTests, InvalidDocumentsAreErrorsNamingTheKeyPath) {
    // Each row pairs a document with the start of its expected message. Indexes count from zero:
    // the 'gif' item sits in the second section, so its path is sections[1].items[0], and the bad
    // second image is images[1]. Rows that give only a path leave the rest of the wording open.
    // Resource names must be relative, so both a scheme and a leading host are refused.
    const std::pair<const char*, const char*> table[] = {
        {R"([])", "(root)"},
        {R"({"tableOfContents": []})", "tableOfContents: not an object"},
        {R"({"tableOfContents": {"QVHelpTopicNothing": "a"}})", "tableOfContents.QVHelpTopicNothing: unknown help topic"},
        {R"({"tableOfContents": {"QVHelpTopicMask": 3}})", "tableOfContents.QVHelpTopicMask: not a string"},
        {R"({"sections": {}})", "sections: not an array"},
        {R"({"sections": [{"key": "a", "items": [{"text": "x"}]}]})", "sections[0].items[0].type: No type is given"},
        {R"({"sections": [{"key": "a"}, {"items": [{"type": "gif"}]}]})", "sections[1].items[0].type: unknown item type 'gif'"},
        {R"({"sections": [{"items": [{"type": "slideshow", "transition": "wipe"}]}]})",
         "sections[0].items[0].transition: unknown transition 'wipe'"},
        {R"({"sections": [{"items": [{"type": "image", "image": "https://evil.example/x.png"}]}]})",
         "sections[0].items[0].image: 'https://evil.example/x.png' is not a relative resource name"},
        {R"({"sections": [{"items": [{"type": "video", "video": "//host/x.mp4"}]}]})", "sections[0].items[0].video"},
        {R"({"sections": [{"items": [{"type": "slideshow", "images": ["a.png", "file:x.png"]}]}]})",
         "sections[0].items[0].images[1]"},
        {R"({"sections": [{"items": [{"type": "slideshow", "stillDuration": "long"}]}]})",
         "sections[0].items[0].stillDuration: not a number"},
        {R"({"sections": [{"key": 4}]})", "sections[0].key: not a string"},
    };
    for (const auto& [json, message] : table) {
        SCOPED_TRACE(json);
        auto document = parse(json);
        ASSERT_FALSE(document.ok());
        EXPECT_EQ(document.error().domain(), QVErrorDomain);
        EXPECT_EQ(document.error().code(), QVErrorCodeInvalidData);
        // The detailed text sits in the error's user info under its own key, apart from the domain
        // and code, which are the same for every row.
        const auto* text = document.error().userInfo().asDictionary()->get(pf::Value(QVInternalErrorMessageKey)).asString();
        ASSERT_TRUE(text);
        // The prefix and the row's text are searched as one string, so the key path must follow
        // the document name directly.
        EXPECT_NE(text->find(std::string("Help document 'HelpTest': ") + message), std::string::npos) << *text;
    }
    // Asking by name for a document that does not exist gives the same error code as malformed
    // content, not a null document.
    auto missing = QVHelpDocument::helpDocumentNamed("HelpNoSuchFeature");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code(), QVErrorCodeInvalidData);
}

}  // namespace QVHelpDocumentTests_
}  // namespace
