/*
 * Checks the way of a link from outside the app to its handler. Text or push data becomes a URL,
 * the router checks its length, scheme and host, and the handler registered for the longest
 * leading part of the path gets it. Refused input comes back as a status with
 * QVErrorCodeInvalidData, while wrong use of the router's own functions throws. Push payloads also
 * post an event on the bus, which the fixture's recorder collects. The last router test goes
 * through the platform's entry point, which does nothing until QVDeepLinkEntry::install has run.
 */
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/deeplinks/QVDeepLinkEntry.h"
#include "app/foundation/deeplinks/QVPushNotificationHandler.h"
#include "app/foundation/deeplinks/QVPushNotificationPayload.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/NotificationEntryPoint.h"
#include "platform/runtime/Injector.h"
#include "tests/support/CapturingLogTarget.h"

namespace {
namespace QVDeepLinkHandlerRouterTest_ {

// Answers as told and records the links it handled.
class FakeHandler : public QVDeepLinkHandler {
public:
    // Set to false to show that a matching path is not enough: the handler has the last word.
    bool accepts = true;
    std::vector<std::string> handled;
    bool canHandleDeepLink(const pf::Url&, const QVApplicationContext&) override { return accepts; }
    void handleDeepLink(const pf::Url& deepLink, const QVApplicationContext&) override {
        handled.push_back(deepLink.absoluteString());
    }
};

class DeepLinkEventRecorder : public pf::Object {
    PF_CLASS(DeepLinkEventRecorder, pf::Object)
public:
    std::vector<std::string> payloads;
    void onEvent(const std::shared_ptr<pf::Object>& event) {
        if (auto push = std::dynamic_pointer_cast<QVPushNotificationEvent>(event))
            payloads.push_back(push->payloadData().value_or("<none>"));
    }
    static void describe(pf::ClassDescription<DeepLinkEventRecorder>& d) {
        d.handler("onEvent:", &DeepLinkEventRecorder::onEvent);
    }
};

class QVDeepLinkHandlerRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = pf::Injector::defaultInjector();
        // The new injector must be in place before observe() is called, or the recorder would be
        // registered on the earlier bus and would see events from elsewhere.
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
        QVEventBus::observe(&QVPushNotificationEvent::staticClass(), recorder, "onEvent:");
        router->registerHandler(tutorials, "/tutorials");
        CapturingLogTarget::shared();
    }
    void TearDown() override { pf::Injector::setDefaultInjector(previous_); }

    // Needs text that parses as a URL, since value() is taken unchecked; text that may not parse
    // is tested through routeDeepLinkText.
    bool canHandle(const char* text) { return router->canHandleDeepLink(pf::Url::fromString(text).value(), context); }

    std::shared_ptr<QVDeepLinkHandlerRouter> router = std::make_shared<QVDeepLinkHandlerRouter>("edit.quarvel.com");
    std::shared_ptr<FakeHandler> tutorials = std::make_shared<FakeHandler>();
    // The bus holds observers weakly, so this member is what keeps the recorder receiving.
    std::shared_ptr<DeepLinkEventRecorder> recorder = std::make_shared<DeepLinkEventRecorder>();
    // The null context is enough because FakeHandler ignores it.
    QVApplicationContext context{nullptr};
    std::shared_ptr<pf::Injector> previous_;
};

TEST_F(QVDeepLinkHandlerRouterTest, SchemeHostAndPathDecideWhatCanBeHandled) {
    // The host must match in full, so a longer host that merely begins with the right one is
    // refused. Of the schemes, https and quarvel pass while javascript and file do not. The path
    // is shortened from its end: /tutorials/a/b/c loses c, b and a before /tutorials is found, and
    // /other is never a match because nothing is registered for it or for the root.
    const std::pair<const char*, bool> table[] = {
        {"https://edit.quarvel.com/tutorials/key#2", true},
        {"https://EDIT.Quarvel.COM/tutorials/key#2", true},  // hosts compare without case
        {"quarvel://edit.quarvel.com/tutorials/key", true},
        {"https://edit.quarvel.com/tutorials/", true},       // trailing slash dropped
        {"https://edit.quarvel.com/tutorials/a/b/c", true},  // three removals
        {"https://edit.quarvel.com/tutorials", true},
        {"https://edit.quarvel.com/other", false},
        {"https://edit.quarvel.com/", false},
        {"https://edit.quarvel.com", false},
        {"https://other.com/tutorials/key", false},
        {"https://edit.quarvel.com.evil.com/tutorials/key", false},
        {"javascript://edit.quarvel.com/tutorials/key", false},  // scheme checked
        {"file:///tutorials/key", false},
        {"/tutorials/key", false},
    };
    for (const auto& [text, expected] : table) EXPECT_EQ(canHandle(text), expected) << text;

    // The path still leads to the handler, but its refusal makes the router answer no.
    tutorials->accepts = false;
    EXPECT_FALSE(canHandle("https://edit.quarvel.com/tutorials/key"));
}

TEST_F(QVDeepLinkHandlerRouterTest, LongestRegisteredPathWinsAndRootCatchesTheRest) {
    auto longer = std::make_shared<FakeHandler>();
    auto root = std::make_shared<FakeHandler>();
    router->registerHandler(longer, "/tutorials/special");
    router->registerHandler(root, "/");
    const auto handler = [&](const char* text) {
        return router->handlerForDeepLink(pf::Url::fromString(text).value());
    };
    EXPECT_EQ(handler("https://edit.quarvel.com/tutorials/special/x/y"), longer);
    // The text begins with "/tutorials/special", but whole components are compared: "specialist"
    // is another component, so the shorter path answers.
    EXPECT_EQ(handler("https://edit.quarvel.com/tutorials/specialist"), tutorials);
    EXPECT_EQ(handler("https://edit.quarvel.com/tutorials%2Fspecial"), longer);  // the decoded path counts
    EXPECT_EQ(handler("https://edit.quarvel.com/other/x"), root);
    EXPECT_EQ(handler("https://edit.quarvel.com"), nullptr);  // no path: the empty path has no entry
    // The handler from SetUp and the two registered here.
    EXPECT_EQ(router->registeredHandlers().size(), 3u);
    router->unregisterAllHandlers();
    EXPECT_TRUE(router->registeredHandlers().empty());
}

// The walk over leading parts, as removing the last path component one at a time gives them:
// the reference the router's single pass must agree with.
std::shared_ptr<QVDeepLinkHandler> handlerByRemovingComponents(const QVDeepLinkHandlerRouter& router, pf::Url url) {
    const auto registry = router.registeredHandlers();
    // Drops trailing slashes but keeps a lone "/", which would otherwise become empty and miss the
    // handler registered for the root.
    const auto key = [](const pf::Url& u) {
        std::string path = u.path();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    while (url.pathComponents().size() >= 2 && !registry.count(key(url))) url = url.removingLastPathComponent();
    // The loop stops at a registered key or when fewer than two components are left, so this
    // lookup settles the root and the empty path, and tells a match from no match.
    const auto found = registry.find(key(url));
    return found == registry.end() ? nullptr : found->second;
}

TEST_F(QVDeepLinkHandlerRouterTest, TheSinglePassFindsWhatRemovingComponentsFinds) {
    const auto special = std::make_shared<FakeHandler>();
    const auto slashed = std::make_shared<FakeHandler>();
    const auto root = std::make_shared<FakeHandler>();
    router->registerHandler(special, "/tutorials/special");
    // The repeated "/" is part of the registered path, so both lookups have to treat such repeats
    // alike.
    router->registerHandler(slashed, "/a/b//c");
    router->registerHandler(std::make_shared<FakeHandler>(), "/tutorials/special/%zz");
    // A path without a leading "/" can only come from the "quarvel:" links below; written straight
    // after a host, the text would become part of the host's name.
    router->registerHandler(std::make_shared<FakeHandler>(), "x/y");
    // Paths with repeated and trailing "/"s, escaped "/"s, malformed escapes (the raw text is then
    // looked up), and no leading "/".
    std::vector<std::string> paths{"",
                                   "/",
                                   "//",
                                   "/tutorials",
                                   "/tutorials/",
                                   "/tutorials///",
                                   "//tutorials",
                                   "/tutorials/special/more/and/more/",
                                   "/tutorials%2Fspecial%2F%2F/x",
                                   "/tutorials/special%2F",
                                   "/%2F%2F/%2F",
                                   "/tutorials/special/%zz/x",
                                   "/tutorials/special/%zz",
                                   "/tutorials/special/x/%4",
                                   "/tutorials/%7",
                                   "/a/b//c/d",
                                   "/a/b/c/d",
                                   "/a/b%2F%2Fc",
                                   "/tutorialsx/special",
                                   "x/y/z",
                                   "x",
                                   "x/y"};
    // Every short path over a small alphabet, so that the edge cases combine.
    const std::string alphabet[] = {"/", "a", "b", "%2F", "%z", "tutorials"};
    std::vector<std::string> level{""};
    // Each round adds each of the 6 pieces to the texts of the round before: 6 + 36 + 216 + 1296 =
    // 1554 further paths, each with a "/" put in front. One more round would add 7776.
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<std::string> next;
        for (const auto& prefix : level)
            for (const auto& piece : alphabet) next.push_back(prefix + piece);
        for (const auto& p : next) paths.push_back("/" + p);
        level = std::move(next);
    }
    for (const auto& path : paths) {
        // The second form has no host. The lookup must still find the handler, since the reference
        // looks at the path alone; host and scheme are a matter for canHandleDeepLink.
        for (const std::string& text : {"https://edit.quarvel.com" + path, "quarvel:" + path}) {
            const auto url = pf::Url::fromString(text);
            // Some combinations do not parse as a URL, and then there is nothing to compare.
            if (!url) continue;
            EXPECT_EQ(router->handlerForDeepLink(*url), handlerByRemovingComponents(*router, *url)) << text;
        }
    }
    // Registered only after the first pass: a root handler catches paths that otherwise find
    // nothing, so having it from the start would hide differences in the cases without a match.
    router->registerHandler(root, "/");
    for (const auto& path : paths) {
        const auto url = pf::Url::fromString("https://edit.quarvel.com" + path);
        if (url) {
            EXPECT_EQ(router->handlerForDeepLink(*url), handlerByRemovingComponents(*router, *url)) << path;
        }
    }
}

TEST_F(QVDeepLinkHandlerRouterTest, LinksLongerThanTheBoundAreRefusedWithTheirLength) {
    // 8 kB of path components is routed; a 120 kB link is refused before it is parsed, with a
    // reason in words, and the router's own answer agrees.
    std::string routed = "https://edit.quarvel.com/tutorials/clarity";
    while (routed.size() + 2 <= QVDeepLinkHandlerRouter::MaximalLinkLength) routed += "/a";
    // The starting text has 42 characters and each round adds 2, so the bound is met exactly: 42 +
    // 4075 * 2 = 8192. A starting text of odd length would stop one short, and the limit itself
    // would go untested.
    ASSERT_EQ(routed.size(), QVDeepLinkHandlerRouter::MaximalLinkLength);
    // A link of exactly the maximal length is still opened.
    EXPECT_TRUE(router->routeDeepLinkText(routed, context).ok());
    EXPECT_EQ(tutorials->handled.size(), 1u);

    std::string refused = "https://edit.quarvel.com/tutorials/clarity";
    while (refused.size() < 120'000) refused += "/a";
    const pf::Status status = router->routeDeepLinkText(refused, context);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), QVErrorCodeInvalidData);
    // The message gives the real length, so it is built from the text and not written out.
    EXPECT_EQ(status.error().description(), "The link is " + std::to_string(refused.size()) +
                                                " characters long; links of more than 8192 characters are not opened.");
    EXPECT_FALSE(router->canHandleDeepLink(pf::Url::fromString(refused).value(), context));
    // Two characters over the bound, 8194. This entry takes a parsed URL, so it has to check the
    // length itself and cannot rely on the check made on text.
    EXPECT_FALSE(router->routeDeepLink(pf::Url::fromString(routed + "/a").value(), context).ok());
    // Still the one link from before: none of the refused calls reached the handler.
    EXPECT_EQ(tutorials->handled.size(), 1u);
    // The walk itself has no bound: a long path still finds its handler.
    EXPECT_EQ(router->handlerForDeepLink(pf::Url::fromString(refused).value()), tutorials);
}

TEST_F(QVDeepLinkHandlerRouterTest, RegistrationFailures) {
    try {
        // A taken path is refused and its handler stays; replacing one means unregistering it
        // first, as the lines below do.
        router->registerHandler(std::make_shared<FakeHandler>(), "/tutorials");
        FAIL() << "no failure";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("There is already a handler registered for path /tutorials"), std::string::npos);
    }
    router->unregisterHandlerForPath("/tutorials");
    EXPECT_NO_THROW(router->registerHandler(std::make_shared<FakeHandler>(), "/tutorials"));
    EXPECT_THROW(router->registerHandler(nullptr, "/x"), MVInvalidArgumentException);
    EXPECT_THROW(router->registerHandler(tutorials, ""), MVInvalidArgumentException);
    EXPECT_THROW(router->unregisterHandlerForPath(""), MVInvalidArgumentException);
}

TEST_F(QVDeepLinkHandlerRouterTest, LinkTextFromOutsideIsRoutedOrRefusedWithInvalidData) {
    EXPECT_TRUE(router->routeDeepLinkText("https://edit.quarvel.com/tutorials/key#1", context).ok());
    // The link arrives whole, with its fragment, although only the path takes part in the search.
    EXPECT_EQ(tutorials->handled, std::vector<std::string>{"https://edit.quarvel.com/tutorials/key#1"});

    // Five different causes, one kind of answer: a space in the path, a port that is not a number,
    // a foreign host, a path without a handler and a scheme that is not accepted. None of them may
    // throw, since the text comes from outside.
    for (const char* bad :
         {"https://edit.quarvel.com/tutorials/a b", "https://edit.quarvel.com:x/tutorials",
          "https://other.com/tutorials/key", "https://edit.quarvel.com/nothing", "ftp://edit.quarvel.com/tutorials"}) {
        const pf::Status status = router->routeDeepLinkText(bad, context);
        ASSERT_FALSE(status.ok()) << bad;
        EXPECT_EQ(status.error().domain(), QVErrorDomain);
        EXPECT_EQ(status.error().code(), QVErrorCodeInvalidData);
    }
    EXPECT_TRUE(CapturingLogTarget::registered().contains("Deep link refused"));
    EXPECT_EQ(tutorials->handled.size(), 1u);
    // Called directly, handleDeepLink throws for a link the router does not accept. Callers must
    // ask canHandleDeepLink first or use the route functions, which return a status.
    EXPECT_THROW(router->handleDeepLink(pf::Url::fromString("https://other.com/tutorials").value(), context),
                 std::exception);
}

TEST_F(QVDeepLinkHandlerRouterTest, PushPayloadsOpenLinksOrPostAlerts) {
    QVPushNotificationHandler push(router);
    const auto dict = [](std::initializer_list<pf::Dictionary::Entry> entries) {
        return pf::Value(pf::Dictionary(entries));
    };
    // The space is escaped on this way in, so "a b" arrives as "a%20b", whereas routeDeepLinkText
    // refuses the same text.
    EXPECT_TRUE(
        push.handleUserInfo(dict({{pf::Value("type"), pf::Value("QVPushNotificationDeepLinkPayload")},
                                  {pf::Value("deepLink"), pf::Value("https://edit.quarvel.com/tutorials/a b")}}),
                            context)
            .ok());
    EXPECT_EQ(tutorials->handled, std::vector<std::string>{"https://edit.quarvel.com/tutorials/a%20b"});
    // A link the router cannot handle, and a link that is not text: nothing posted.
    EXPECT_TRUE(push.handleUserInfo(dict({{pf::Value("type"), pf::Value("QVPushNotificationDeepLinkPayload")},
                                          {pf::Value("deepLink"), pf::Value("https://other.com/tutorials/a")}}),
                                    context)
                    .ok());
    // The status judges the shape of the payload and not whether a link was opened, so a deepLink
    // of 42 is still ok although it leads nowhere.
    EXPECT_TRUE(push.handleUserInfo(dict({{pf::Value("type"), pf::Value("QVPushNotificationDeepLinkPayload")},
                                          {pf::Value("deepLink"), pf::Value(42)}}),
                                    context)
                    .ok());
    // Without a "type" the data is taken as an alert, and the text under "aps" and "alert" becomes
    // the event's payload.
    EXPECT_TRUE(
        push.handleUserInfo(dict({{pf::Value("aps"), dict({{pf::Value("alert"), pf::Value("Hello")}})}}), context)
            .ok());
    // Even an empty dictionary counts as an alert; its event carries "no text", the third entry
    // below.
    EXPECT_TRUE(push.handleUserInfo(dict({}), context).ok());
    // Five payloads were accepted but three events were posted; the link to another host and the
    // 42 left no trace here.
    EXPECT_EQ(recorder->payloads,
              (std::vector<std::string>{"https://edit.quarvel.com/tutorials/a%20b", "Hello", "no text"}));

    // Only payload classes may be named; other shapes are refused, logged, and post nothing.
    for (const pf::Value& bad : {dict({{pf::Value("type"), pf::Value("NSObject")}}),
                                 dict({{pf::Value("type"), pf::Value("QVPushNotificationEvent")}}),
                                 dict({{pf::Value("type"), pf::Value(7)}}), pf::Value("text"), pf::Value()}) {
        const pf::Status status = push.handleUserInfo(bad, context);
        ASSERT_FALSE(status.ok()) << bad.description();
        EXPECT_EQ(status.error().code(), QVErrorCodeInvalidData);
    }
    EXPECT_TRUE(CapturingLogTarget::registered().contains("Error while receiving remote notification"));
    EXPECT_EQ(recorder->payloads.size(), 3u);
}

TEST_F(QVDeepLinkHandlerRouterTest, OutsideRequestsArriveThroughThePlatformEntryPoint) {
    pf::NotificationEntryPoint entryPoint;
    EXPECT_FALSE(entryPoint.openUrl("https://edit.quarvel.com/tutorials/key"));  // nothing installed yet
    QVDeepLinkEntry::install(entryPoint, router, [] { return QVApplicationContext(nullptr); });

    // Both spellings are read, with the link as the next argument or after "=". The unknown option
    // is skipped, and so is the last "--open-url", which has no value. This step only collects:
    // the link to another host is still in the list.
    EXPECT_EQ(pf::NotificationEntryPoint::urlsFromArguments(
                  {"quarvel", "--open-url", "https://edit.quarvel.com/tutorials/a",
                   "--open-url=https://x.com/tutorials/b", "--other", "--open-url"}),
              (std::vector<std::string>{"https://edit.quarvel.com/tutorials/a", "https://x.com/tutorials/b"}));
    // The result counts the links that were opened. Three are given, but the router refuses the
    // second for its host and the third is not a URL.
    EXPECT_EQ(entryPoint.openUrlsFromArguments({"quarvel", "--open-url", "https://edit.quarvel.com/tutorials/a",
                                                "--open-url=https://x.com/tutorials/b", "--open-url", "not a url"}),
              1);
    EXPECT_EQ(tutorials->handled, std::vector<std::string>{"https://edit.quarvel.com/tutorials/a"});

    EXPECT_TRUE(entryPoint.deliverRemoteNotification(
        pf::Value(pf::Dictionary{{pf::Value("type"), pf::Value("QVPushNotificationDeepLinkPayload")},
                                 {pf::Value("deepLink"), pf::Value("https://edit.quarvel.com/tutorials/c")}})));
    // The notification's link is the second one handled. Only that one posted an event, so links
    // opened from the arguments do not show up in the recorder.
    EXPECT_EQ(tutorials->handled.size(), 2u);
    EXPECT_EQ(recorder->payloads, std::vector<std::string>{"https://edit.quarvel.com/tutorials/c"});
}

TEST(QVPushNotificationPayloadTest, DeepLinkTextIsEscapedBeforeTheUrlIsMade) {
    // The bytes c3 a9 are one accented letter in UTF-8. Each byte is escaped on its own, giving
    // %C3%A9, and the space becomes %20, but the "#" is left alone so that it still starts the
    // fragment. In the literal, the character after \xa9 must not be a hex digit, or it would be
    // read as part of the escape.
    const auto url = QVPushNotificationDeepLinkPayload::deserializeDeepLink("https://h/tutorials/caf\xc3\xa9 1#2");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->absoluteString(), "https://h/tutorials/caf%C3%A9%201#2");
    // Path components come back decoded, so this is the original text again, without the fragment.
    EXPECT_EQ(url->lastPathComponent(), "caf\xc3\xa9 1");
    EXPECT_EQ(url->fragment(), std::optional<std::string>("2"));
}

}  // namespace QVDeepLinkHandlerRouterTest_
}  // namespace
