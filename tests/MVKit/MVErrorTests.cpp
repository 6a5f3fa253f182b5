/*
 * Checks the kit's error factories against the readers that take their values back out of an
 * error's user info. A factory stores a path, URL, description or underlying error under a fixed
 * key, and a registered code also brings its name from the shared registry. The tests read that
 * shared registry but register codes in a local one, so they can run in whatever order. System
 * errors are built from errno, which therefore has to be set just before the factory runs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cerrno>
#include <cstring>

#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVKitConfiguration.h"

namespace {

// Gives the keys in the dictionary's own iteration order. Callers compare the result with a
// vector, so a change of order fails a test just as a missing key does.
std::vector<std::string> keysOf(const pf::Error& error) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : error.userInfo().dictionary()) keys.push_back(key.string());
    return keys;
}

TEST(MVError, KitCodesAreRegisteredInTheSharedRegistry) {
    // The auto makes a local copy, so indexing it with [] below cannot alter the shared registry.
    auto mapping = MVErrorCodesRegistry::sharedRegistry().mapping();
    ASSERT_EQ(mapping.size(), 10u);
    EXPECT_EQ(mapping[0], "MVErrorCodeObjectCreationFailed");
    EXPECT_EQ(mapping[7], "MVErrorCodePOSIX");
    EXPECT_EQ(mapping[9], "MVErrorCodeNullValueGiven");
    // An unknown code gives no value rather than an empty name. Later tests rely on 42 staying
    // unregistered in the shared registry.
    EXPECT_EQ(MVErrorCodesRegistry::sharedRegistry().descriptionForErrorCode(42), std::nullopt);
}

// An error without a message of its own is logged with its details: a message under another key,
// the path, the error below it, never only "couldn't be completed"; null markers are left out.
TEST(MVError, DebugDescriptionsCarryTheDetailsOfAnErrorWithoutAMessage) {
    // The factory on the next line picks up errno, so nothing that might set it belongs between
    // the two.
    errno = ENOSPC;
    const pf::Error system = mv_errorWithSystemError();
    const pf::Error wrapped = mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, std::string("/d/1.image"), system);
    // Built without the kit's factories, in a foreign domain, so the message has to be found by
    // looking through the user info.
    const pf::Error withMessage("app.domain", 5, pf::Value(pf::Dictionary{{"InternalErrorMessage", "The red tone curve has 1 point"}}));
    const struct {
        const char* name;
        pf::Error error;
        std::vector<std::string> shown;
    } cases[] = {
        {"a message under another key", withMessage, {"app.domain (5): ", "The red tone curve has 1 point"}},
        {"a path and the error below", wrapped, {"/d/1.image", std::strerror(ENOSPC), "MVErrorCodeFileWriteFailed"}},
        {"a missing path", mv_errorWithCodePath(MVErrorCodeFileNotFound, std::nullopt), {"MVErrorCodeFileNotFound"}},
        {"its own message wins", pf::Error("d", 1, "Cannot write x"), {"d (1): Cannot write x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.error.debugDescription();
        // Checks that the fragments occur, not their order. In the wrapped case the strerror text
        // belongs to the inner error, so the description must descend into it.
        for (const auto& part : c.shown) EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_EQ(text.find("couldn't be completed"), std::string::npos) << text;
        // The missing-path row is the one that could fail here, because its path is stored as a
        // null marker.
        EXPECT_EQ(text.find("null"), std::string::npos) << text;
    }
    // Nothing at all to say: a general sentence, without repeating the domain and code.
    EXPECT_EQ(pf::Error("d", 3).debugDescription(), "d (3): The operation could not be completed.");
    // What people read takes the message under another key too, and an error composed from it
    // keeps it; the code's registered name alone is nothing to read, the kind of failure is.
    EXPECT_EQ(withMessage.localizedDescription(), "The red tone curve has 1 point");
    // The outer error holds just a path and a code name, so this text can come from nowhere but
    // the underlying error.
    EXPECT_NE(wrapped.localizedDescription().find(std::strerror(ENOSPC)), std::string::npos)
        << wrapped.localizedDescription();
    EXPECT_EQ(mv_errorWithCode(MVErrorCodeFileNotFound).localizedDescription(), "The file does not exist.");
    // Full equality fixes the order and the ": " separators: kind of failure, then path, then the
    // underlying message, as in "The file could not be written: /d/1.image: No space left on
    // device".
    EXPECT_EQ(wrapped.description(), "The file could not be written: /d/1.image: " + std::string(std::strerror(ENOSPC)));
}

TEST(MVError, ErrorWithCodeCarriesOnlyTheCodeName) {
    pf::Error error = mv_errorWithCode(MVErrorCodeFileNotFound);
    EXPECT_EQ(error.domain(), std::string(MVReverseDomainPrefix));
    EXPECT_TRUE(mv_isMVDomain(error));
    // The literal 2 pins the enumerator's number, so reordering the codes fails here.
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(keysOf(error), std::vector<std::string>{MVErrorCodeDescriptionKey});
    EXPECT_EQ(mv_errorCodeDescription(error), "MVErrorCodeFileNotFound");
    // Same code, other domain: the domain alone decides whether an error counts as the kit's.
    EXPECT_FALSE(mv_isMVDomain(pf::Error("other", 2)));
}

TEST(MVError, FactoriesStoreTheirValuesUnderTheirKeys) {
    pf::Error inner = mv_errorWithCode(MVErrorCodeBadHeader);
    // An error from outside the kit, to show that underlying errors may come from another domain.
    pf::Error other("elsewhere", 5);

    pf::Error withPath = mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, "/tmp/a", inner);
    EXPECT_EQ(mv_path(withPath), "/tmp/a");
    EXPECT_EQ(mv_underlyingError(withPath), inner);
    EXPECT_EQ(mv_errorCodeDescription(withPath), "MVErrorCodeFileReadFailed");

    pf::Error withErrors =
        mv_errorWithCodePathUnderlyingErrors(MVErrorCodeFileWriteFailed, "/x", std::vector<pf::Error>{inner, other});
    // The list comes back in the order given.
    EXPECT_EQ(mv_underlyingErrors(withErrors), (std::vector<pf::Error>{inner, other}));

    pf::Error withUrl = mv_errorWithCodeUrlDescription(MVErrorCodeFileUnknownError, "file:///a%20b", "listing");
    EXPECT_EQ(mv_url(withUrl), "file:///a%20b");
    EXPECT_EQ(mv_description(withUrl), "listing");
    // A reader asked for something the factory was not given answers with no value.
    EXPECT_EQ(mv_underlyingError(withUrl), std::nullopt);

    EXPECT_EQ(mv_underlyingError(mv_errorWithCodeUrlUnderlyingError(1, "file:///", other)), other);
    EXPECT_EQ(mv_description(mv_errorWithCodeDescription(1, "why")), "why");
    // An empty list stays an empty list, distinct from the nullopt that a missing list reads back
    // as.
    EXPECT_EQ(mv_underlyingErrors(mv_errorWithCodeUnderlyingErrors(1, std::vector<pf::Error>{})),
              std::vector<pf::Error>{});
}

TEST(MVError, MissingValuesAreStoredAsNullAndReadBackAsNone) {
    pf::Error noPath = mv_errorWithCodePath(MVErrorCodeFileNotFound, std::nullopt);
    // The key is present and holds a null marker. The readers below turn that marker into "no
    // value", so callers need not tell it from an absent key.
    EXPECT_TRUE(noPath.userInfo()[MVFilePathErrorKey].isNull());
    EXPECT_EQ(mv_path(noPath), std::nullopt);
    EXPECT_TRUE(mv_valueOrNilForKey(noPath, MVFilePathErrorKey).isNil());

    pf::Error noErrors = mv_errorWithCodeUnderlyingErrors(MVErrorCodeFileNotFound, std::nullopt);
    EXPECT_EQ(mv_underlyingErrors(noErrors), std::nullopt);

    // A missing underlying error becomes the null-value error.
    pf::Error noUnderlying = mv_errorWithCodeUnderlyingError(MVErrorCodeFileRemovalFailed, std::nullopt);
    auto underlying = mv_underlyingError(noUnderlying);
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->code(), MVErrorCodeNullValueGiven);
    EXPECT_EQ(*underlying, mv_nullValueGivenError());
}

TEST(MVError, UnregisteredCodesKeepTheCallersUserInfo) {
    pf::Error bare = mv_errorWithCode(42);
    // Without a registered name the key is left out entirely; no placeholder is stored.
    EXPECT_TRUE(keysOf(bare).empty());
    pf::Error given = mv_errorWithCode(42, pf::Dictionary{{"k", 1}, {MVErrorCodeDescriptionKey, "mine"}});
    EXPECT_EQ(keysOf(given), (std::vector<std::string>{"k", MVErrorCodeDescriptionKey}));
    EXPECT_EQ(mv_errorCodeDescription(given), "mine");
    // A registered code replaces whatever the caller put under the name key.
    pf::Error replaced = mv_errorWithCode(MVErrorCodePOSIX, pf::Dictionary{{MVErrorCodeDescriptionKey, "mine"}});
    EXPECT_EQ(mv_errorCodeDescription(replaced), "MVErrorCodePOSIX");
}

TEST(MVError, RejectsRegisteringACodeOrNameTwiceWithoutChangingTheRegistry) {
    // A registry of its own keeps the registrations below out of the shared one, where 42 must
    // stay unknown.
    MVErrorCodesRegistry registry;
    MVRegisterKitErrorCodes(registry);
    auto before = registry.mapping();
    try {
        // The batch mixes a taken code, 9, with a free one, 50. Registration is all or nothing:
        // had 50 been kept, the comparison with the earlier mapping would fail.
        registry.registerErrorCodes({{9, "SomethingNew"}, {50, "Fifty"}});
        FAIL() << "a registered code was accepted";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("The error codes (9) already exist in the registry"), std::string::npos)
            << e.reason();
    }
    try {
        // Here the code is free and the name is taken, so names must be unique as well as codes.
        registry.registerErrorCodes({{42, "MVErrorCodePOSIX"}});
        FAIL() << "a registered name was accepted";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("The error descriptions (MVErrorCodePOSIX) already exist in the registry"),
                  std::string::npos)
            << e.reason();
    }
    EXPECT_EQ(registry.mapping(), before);
    // The rejected attempt must not have reserved 42, so it can still be registered under a new
    // name.
    registry.registerErrorCodes({{42, "FortyTwo"}});
    EXPECT_EQ(registry.descriptionForErrorCode(42), "FortyTwo");
}

TEST(MVError, SystemErrorCarriesErrnoAndItsText) {
    int fd = ::open("/nonexistent/quarvel/missing-file", O_RDONLY);
    ASSERT_EQ(fd, -1);
    // Uses errno as the failed open left it; a library call added in between could overwrite it.
    pf::Error error = mv_errorWithSystemError();
    EXPECT_EQ(error.code(), MVErrorCodePOSIX);
    EXPECT_TRUE(mv_isMVDomain(error));
    EXPECT_EQ(mv_systemError(error), ENOENT);
    EXPECT_EQ(mv_systemErrorMessage(error), std::string(std::strerror(ENOENT)));
    // Exactly the two system keys; no code name.
    EXPECT_EQ(keysOf(error), (std::vector<std::string>{MVSystemErrorKey, MVSystemErrorMessageKey}));

    // A code an int cannot hold is no system error (it would narrow to another errno).
    for (const pf::Value& stored : {pf::Value(4294967298LL), pf::Value(-4294967298LL), pf::Value("2")}) {
        // 4294967298 is 2^32 + 2, so cut to 32 bits it would read as 2, which is ENOENT on Linux.
        // The string "2" checks that text is not converted to a number.
        pf::Error forged("MVErrorDomain", MVErrorCodePOSIX, pf::Value(pf::Dictionary{{MVSystemErrorKey, stored}}));
        EXPECT_FALSE(mv_systemError(forged).has_value()) << stored.description();
    }
}

}  // namespace
