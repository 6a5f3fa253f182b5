/*
 * Checks how pf::Error turns itself and its causes into text for people and into text for
 * debugging. Errors are nested by storing one, converted to a Value, in the user info of the next,
 * and description() then walks that chain from the outside in. The suite first registers sentences
 * for two codes of one domain, which serve as a fallback for errors that carry no words. The debug
 * form is checked separately, since it keeps the domains and codes that the description must hide.
 */
#include "platform/foundation/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace {
namespace ErrorTests_ {

// The error gets no message argument, so any words of its own have to be found in the dictionary.
pf::Error withInfo(const char* domain, long code, pf::Dictionary info) {
    return pf::Error(domain, code, pf::Value(std::move(info)));
}

// An empty message is still stored under its key, which lets a case tell an empty text from a
// missing one.
pf::Error causedBy(const char* domain, long code, const std::string& message, const pf::Error& cause) {
    return withInfo(domain, code, pf::Dictionary{{pf::Error::DescriptionKey, message},
                                                 {pf::Error::UnderlyingErrorKey, cause.asValue()}});
}

class ErrorDescriptionTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Only codes 1 and 2 of this domain get a
    // sentence, so other domains can show what happens without one.
    static void SetUpTestSuite() {
        pf::Error::registerKindDescriptions("test.kinds", {{1, "The photo could not be saved."}, {2, "Processing failed."}});
    }
};

TEST_F(ErrorDescriptionTest, TellsTheWholeChainInWordsWithoutDomainsOrCodes) {
    const pf::Error full("test.disk", 28, "No space left on device");
    const pf::Error empty("test.empty", 4, "");
    struct Case {
        const char* name;
        pf::Error error;
        std::string expected;
    };
    // Levels are joined with ": ", and a full stop before a joint is dropped: "Cannot store the
    // project." becomes "Cannot store the project: No space left on device", while a final one
    // stays. Causes in a list are joined with "; ", and a repeated one is told once. A cause whose
    // text already stands in the outer message is left out. Registered sentences step in when the
    // chain has no words, or when a wordless error names a file; with neither words nor a
    // sentence, the general one is used.
    const std::vector<Case> cases{
        {"a message alone", pf::Error("test.a", 3, "The curve has 1 point"), "The curve has 1 point"},
        {"a message and its cause", causedBy("test.a", 1, "Cannot store the project", full),
         "Cannot store the project: No space left on device"},
        {"three levels", causedBy("test.a", 1, "Cannot share", causedBy("test.b", 2, "Cannot store the project.", full)),
         "Cannot share: Cannot store the project: No space left on device"},
        {"an error without words stands aside for its cause",
         withInfo("test.a", 9, pf::Dictionary{{pf::Error::UnderlyingErrorKey, full.asValue()}}), "No space left on device"},
        {"an empty message stands aside too", causedBy("test.a", 9, "", full), "No space left on device"},
        {"a cause already told above is not repeated",
         causedBy("test.a", 1, "Request failed: No space left on device", full), "Request failed: No space left on device"},
        {"user info only: its texts, not its numbers or the code's name",
         withInfo("test.a", 7, pf::Dictionary{{"NSDescription", "MVErrorCodePOSIX"},
                                              {"SystemError", 28},
                                              {"SystemErrorMessage", "No space left on device"}}),
         "No space left on device"},
        {"a file named beside the words", withInfo("test.a", 7, pf::Dictionary{{"SystemErrorMessage", "Permission denied"},
                                                                               {"NSFilePath", "/a/b.png"}}),
         "Permission denied: /a/b.png"},
        {"a list of causes, each told once",
         withInfo("test.a", 1, pf::Dictionary{{"UnderlyingErrors", pf::Array{full.asValue(), pf::Error("x", 1, "Gone").asValue(),
                                                                           full.asValue()}}}),
         "No space left on device; Gone"},
        {"causes without words are left out", causedBy("test.a", 1, "Cannot read", empty), "Cannot read"},
        {"no words anywhere: the kinds, outer first",
         withInfo("test.kinds", 1, pf::Dictionary{{pf::Error::UnderlyingErrorKey, pf::Error("test.kinds", 2).asValue()}}),
         "The photo could not be saved: Processing failed."},
        {"no words and an unknown kind", pf::Error("test.unknown", 20), "The operation could not be completed."},
        {"a file named by an error without words is told by its kind",
         withInfo("test.kinds", 1, pf::Dictionary{{"NSFilePath", "/a/b.png"}, {pf::Error::UnderlyingErrorKey, full.asValue()}}),
         "The photo could not be saved: /a/b.png: No space left on device"},
        {"objects in the user info are no words",
         withInfo("test.a", 1, pf::Dictionary{{"FailingItem", pf::Error("test.b", 1).asValue()},
                                              {"InternalErrorMessage", "The thumbnail is damaged"}}),
         "The thumbnail is damaged"},
    };
    for (const auto& c : cases) {
        const std::string text = c.error.description();
        EXPECT_EQ(text, c.expected) << c.name;
        // These fragments would betray a domain, a code in the parentheses of the debug form, or a
        // raw user info key or constant name.
        for (const char* internal : {"test.", "(1)", "(9)", "NSDescription", "MVErrorCode"})
            EXPECT_EQ(text.find(internal), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(ErrorDescriptionTest, ADeepOrCyclicChainEnds) {
    pf::Error error("test.a", 1, "level 0");
    // Each round wraps the previous error, so level 99 ends up outermost and level 0 innermost.
    for (int i = 1; i < 100; ++i) error = causedBy("test.a", 1, "level " + std::to_string(i), error);
    const std::string text = error.description();
    // rfind with position 0 can match only at the start, so this is a prefix test. Level 70 would
    // be the thirtieth message, so the cut has to come before it.
    EXPECT_EQ(text.rfind("level 99: level 98", 0), 0u) << text;
    EXPECT_EQ(text.find("level 70"), std::string::npos) << "the chain is cut after a few levels";
}

TEST_F(ErrorDescriptionTest, ValuesHoldErrorsAndTheDebugFormKeepsDomainsAndCodes) {
    const pf::Error cause("test.disk", 28, "No space left on device");
    const pf::Error error = causedBy("test.a", 1, "Cannot store", cause);
    EXPECT_EQ(pf::Error::fromValue(cause.asValue()), cause);
    // Two separate conversions of one error must compare equal.
    EXPECT_EQ(cause.asValue(), cause.asValue());
    // A plain string is not taken for an error, even when it equals an error's message.
    EXPECT_FALSE(pf::Error::fromValue(pf::Value("No space left on device")));
    EXPECT_EQ(error.debugDescription().rfind("test.a (1): Cannot store", 0), 0u) << error.debugDescription();
    // With no message, the registered sentence fills its place, but the domain and code still come
    // first.
    EXPECT_EQ(pf::Error("test.kinds", 2).debugDescription(), "test.kinds (2): Processing failed.");
    // Without a message of its own, the localized description is the chain in words.
    EXPECT_EQ(withInfo("test.a", 9, pf::Dictionary{{pf::Error::UnderlyingErrorKey, cause.asValue()}}).localizedDescription(),
              "No space left on device");
}

}  // namespace ErrorTests_
}  // namespace
