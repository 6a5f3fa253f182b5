/*
 * Pins down the observable behaviour of the application-level event classes: the exact text they
 * describe themselves with, which observers a posted event reaches, how window events compare, and
 * which class names resolve to event classes. Most tests build events through static factories and
 * compare description() with a literal string, so a change of wording or number format fails here.
 * The bus test instead swaps the default injector for a fresh one, registers observers, posts, and
 * puts the previous injector back before it looks at what the observers recorded. Two small helper
 * classes supply objects with identifiers and a recording observer.
 */
#include <gtest/gtest.h>

#include "MVKit/MVError.h"
#include "MVKit/MVException.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVDeviceTokenReceivedEvent.h"
#include "app/foundation/events/QVEventClasses.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/events/QVHelpRemoteResourcesPrefetchEvent.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/events/QVKeyProjectEvent.h"
#include "app/foundation/events/QVOpenURLRequestedEvent.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "app/foundation/events/QVProjectEvent.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "platform/runtime/Injector.h"

namespace {

// Anything with an "identifier" stands for a project, an asset or a collection.
class Identified : public pf::Object {
    PF_CLASS(Identified, pf::Object)
public:
    // The property supplies the setIdentifier() that with() calls. Its value is what the event
    // texts show: an object made with "P1" appears as "Project P1 added to Saved".
    PF_PROPERTY(std::string, identifier, Identifier)
    static std::shared_ptr<Identified> with(std::string id) {
        auto o = std::make_shared<Identified>();
        o->setIdentifier(std::move(id));
        return o;
    }
};

// Observer that keeps the description of each event it receives, in order of arrival, so a test
// can check both how many events came and in which sequence.
class Counter : public pf::Object {
    PF_CLASS(Counter, pf::Object)
public:
    std::vector<std::string> texts;
    void onEvent(const std::shared_ptr<pf::Object>& e) { texts.push_back(e->description()); }
    // Binds the selector text "onEvent:" to the member function. The observe() calls pass the same
    // text, so the two spellings, colon included, have to stay equal.
    static void describe(pf::ClassDescription<Counter>& d) { d.handler("onEvent:", &Counter::onEvent); }
};

// The rows also fix the edge cases of the formats: whole numbers print without decimals ({0.5,
// 2}), a missing project prints as "(null)", and the share text keeps the plural even for one
// image ("1 shared images").
TEST(QVApplicationEventsTest, DescriptionsAreTheLoggedTexts) {
    // Holding the event as pf::Object lets unrelated event classes share one table; description()
    // is then called through that base type.
    struct Case {
        std::shared_ptr<pf::Object> event;
        std::string text;
    } cases[] = {
        {QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidFinishLaunching), "Did finish launching"},
        {QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillTerminate), "Will terminate"},
        {QVPushNotificationEvent::notificationReceivedWithPayloadData("ActiveStateApp"),
         "Push received: ActiveStateApp"},
        {QVOpenURLRequestedEvent::eventWithURL("quarvel://x/tutorials", "com.a", true),
         "Open URL quarvel://x/tutorials request by com.a received and was handled successfully"},
        {QVOpenURLRequestedEvent::eventWithURL("quarvel://x", "com.b", false),
         "Open URL quarvel://x request by com.b received but was not handled successfully"},
        {QVImageEvent::imageLoadedWithSize({3264, 2448}), "Loaded image with size {3264, 2448}"},
        {QVImageEvent::imageSavedWithSize({0.5, 2}), "Saved image with size {0.5, 2}"},
        {QVProjectEvent::projectAdded(Identified::with("P1"), Identified::with("Saved")), "Project P1 added to Saved"},
        {QVProjectEvent::projectRemoved(Identified::with("P1"), Identified::with("Saved")),
         "Project P1 removed from Saved"},
        {QVKeyProjectEvent::assetAssociatedWithKeyProject(Identified::with("A7"), Identified::with("P2")),
         "Associated project P2 as key project of A7"},
        {QVKeyProjectEvent::assetAssociatedWithKeyProject(Identified::with("A7"), nullptr),
         "Associated project (null) as key project of A7"},
        {QVShareEvent::shareStarted("Mail", 3), "Share started for Mail sharer with 3 shared images"},
        {QVShareEvent::shareEnded("Mail", 1), "Share ended for Mail sharer with 1 shared images"},
        {QVPrintEvent::eventNamed("Checkout", "order 9", 2), "Checkout, with order info: order 9 , number of items: 2"},
        {QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::BecameKey), "Window became key"},
        {QVWindowLifecycleEvent::frameChangedEvent(pf::Rect::make(0, 0, 375, 667)),
         "Window frame changed to {{0, 0}, {375, 667}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.event->description(), c.text);
    EXPECT_FALSE(QVPushNotificationEvent::notificationReceivedWithPayloadData("x")->descriptionText() == std::nullopt);
    auto odd = QVPushNotificationEvent::notificationReceivedWithPayloadData("x");
    // Action 2 has no text, so descriptionText() turns from a value into nullopt. The check above
    // shows that the action set by the factory does have one.
    odd->setPushNotificationAction(2);
    EXPECT_EQ(odd->descriptionText(), std::nullopt);
}

// Registers one observer at each of three levels of the class hierarchy, to show that a posted
// event also reaches observers of its base classes.
TEST(QVApplicationEventsTest, DeviceTokenEventIsAlwaysTypeFourAndReachesLifecycleObservers) {
    // Kept so that it can be put back after the posts. Only EXPECT checks stand between the swap
    // and the restore; they don't leave the function on failure, so the restore still runs.
    auto previous = pf::Injector::defaultInjector();
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    auto byClass = std::make_shared<Counter>();
    auto byBase = std::make_shared<Counter>();
    auto byRoot = std::make_shared<Counter>();
    QVEventBus::observe(&QVDeviceTokenReceivedEvent::staticClass(), byClass, "onEvent:");
    QVEventBus::observe(&QVAppLifecycleEvent::staticClass(), byBase, "onEvent:");
    QVEventBus::observe(&pf::Object::staticClass(), byRoot, "onEvent:");

    auto event = QVDeviceTokenReceivedEvent::deviceTokenReceived(std::nullopt);
    // Tries to turn the event into another lifecycle type; the check that follows shows that
    // type() still answers DeviceTokenReceived.
    event->setType(QVAppLifecycleEvent::WillTerminate);
    EXPECT_EQ(event->type(), QVAppLifecycleEvent::DeviceTokenReceived);
    QVEventBus::post(event);
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidBecomeActive));
    pf::Injector::setDefaultInjector(previous);

    // Two events were posted. The device token event matches all three registrations, while
    // DidBecomeActive is a plain lifecycle event and matches only the base and the root, which
    // gives 1, 2 and 2 records.
    EXPECT_EQ(byClass->texts, (std::vector<std::string>{"Device token received"}));
    EXPECT_EQ(byBase->texts, (std::vector<std::string>{"Device token received", "Did become active"}));
    EXPECT_EQ(byRoot->texts.size(), 2u);
}

// The compared events are separate objects, so equality here can't come from identity. The kind of
// change and its payload both count.
TEST(QVApplicationEventsTest, WindowEventsCompareByValue) {
    auto frameA = QVWindowLifecycleEvent::frameChangedEvent(pf::Rect::make(0, 0, 320, 480));
    auto frameB = QVWindowLifecycleEvent::frameChangedEvent(pf::Rect::make(0, 0, 320, 480));
    // Differs from the other two frames by a single point of height, which is enough to make the
    // events unequal.
    auto frameC = QVWindowLifecycleEvent::frameChangedEvent(pf::Rect::make(0, 0, 320, 481));
    EXPECT_TRUE(frameA->isEqual(*frameB));
    // Equal events must have equal hashes, otherwise hashed containers would treat them as
    // different keys.
    EXPECT_EQ(frameA->hash(), frameB->hash());
    EXPECT_NE(frameA->frameHash(), 0u);
    EXPECT_FALSE(frameA->isEqual(*frameC));

    auto keyA = QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::BecameKey);
    auto keyB = QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::BecameKey);
    EXPECT_TRUE(keyA->isEqual(*keyB));
    EXPECT_EQ(keyA->hash(), keyB->hash());

    auto compact = pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Compact);
    auto traits = QVWindowLifecycleEvent::traitCollectionChangedEvent(compact);
    // Events of the same class but of different kinds, a frame change and a trait change, are not
    // equal.
    EXPECT_FALSE(frameA->isEqual(*traits));
    EXPECT_TRUE(traits->isEqual(*QVWindowLifecycleEvent::traitCollectionChangedEvent(compact)));
    EXPECT_FALSE(traits->isEqual(*QVWindowLifecycleEvent::traitCollectionChangedEvent(
        pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Regular))));

    auto split =
        QVWindowLifecycleEvent::splitScreenModeChangedEvent(QVSplitScreenMode(QVSplitScreenModeLandscape50Percent));
    EXPECT_TRUE(split->isEqual(
        *QVWindowLifecycleEvent::splitScreenModeChangedEvent(QVSplitScreenMode(QVSplitScreenModeLandscape50Percent))));
    // Only the beginning of the mode's own description is matched, so the details after
    // "<QVSplitScreenMode: " may change without failing this test.
    EXPECT_NE(split->description().find("Window split-screen mode changed to <QVSplitScreenMode: "), std::string::npos);
    // Comparing with an object of an unrelated class has to answer false, so isEqual() must check
    // the class before it reads window fields.
    EXPECT_FALSE(keyA->isEqual(*Identified::with("x")));
}

// An error is flattened to domain, dot, code, followed by the underlying error in parentheses:
// domain "D" with code 7 around "U" with code 3 gives "D.7 (U.3)".
TEST(QVApplicationEventsTest, HelpPrefetchEventKeepsTheErrorAsText) {
    pf::Error underlying("U", 3);
    pf::Error error("D", 7, pf::Value(pf::Dictionary{{pf::Value(MVUnderlyingErrorKey), MVValueWithError(underlying)}}));
    // Carries the same underlying error inside a one-element array under the plural key; the
    // resulting text must not differ from the single form.
    pf::Error listed("D", 7,
                     pf::Value(pf::Dictionary{
                         {pf::Value(MVUnderlyingErrorsKey), pf::Value(pf::Array{MVValueWithError(underlying)})}}));
    EXPECT_EQ(QVHelpRemoteResourcesPrefetchEvent::errorDescriptionFromError(error), "D.7 (U.3)");
    EXPECT_EQ(QVHelpRemoteResourcesPrefetchEvent::errorDescriptionFromError(listed), "D.7 (U.3)");
    EXPECT_EQ(QVHelpRemoteResourcesPrefetchEvent::errorDescriptionFromError(pf::Error("D", 7)), "D.7");

    auto failed = QVHelpRemoteResourcesPrefetchEvent::prefetchedResources({pf::Value("a.mp4")}, "HelpCrop", error);
    EXPECT_EQ(failed->errorDescription(), "D.7 (U.3)");
    // rfind() with position 0 can match only at index 0, so this is a "starts with" check. The
    // text after the prefix is left open.
    EXPECT_EQ(failed->description().rfind("Failed to prefetched resources for help document 'HelpCrop': ", 0), 0u);
    // Without an error, errorDescription() is empty and the description switches to the success
    // wording.
    auto done = QVHelpRemoteResourcesPrefetchEvent::prefetchedResources({pf::Value("a.mp4")}, "HelpCrop", std::nullopt);
    EXPECT_FALSE(done->errorDescription());
    EXPECT_EQ(done->description().rfind("Prefetched resources for help document 'HelpCrop': ", 0), 0u);
}

// The size {10, 10} is an ordinary one, so the null view alone causes the exception.
TEST(QVApplicationEventsTest, FrameBufferEventNeedsAView) {
    EXPECT_THROW(QVFrameBufferSizeChangeEvent::mvView(nullptr, {10, 10}), MVInvalidArgumentException);
}

// Event classes named by models are found only among the event classes: other classes the
// runtime knows, and arbitrary names, are refused.
TEST(QVApplicationEventsTest, EventClassesAreAClosedRegistry) {
    // Compares addresses: the lookup must return the very class object that staticClass() refers
    // to, not an equal copy.
    EXPECT_EQ(QVEventClasses::classNamed("QVShareEvent").value(), &QVShareEvent::staticClass());
    // The root class is registered as "NSObject"; the loop further down shows that plain "Object"
    // is refused.
    EXPECT_EQ(QVEventClasses::classNamed("NSObject").value(), &pf::Object::staticClass());
    // Exact size of the registry, so adding or removing an event class means changing this number
    // too.
    EXPECT_EQ(QVEventClasses::all().size(), 19u);
    // Names must match exactly: "QVShareEvent" is found above, but the same name with a trailing
    // space is not, and neither is the empty name.
    for (const char* name : {"QVEventBus", "Identified", "Model", "Object", "", "QVShareEvent "})
        EXPECT_FALSE(QVEventClasses::classNamed(name).ok()) << name;
}

}  // namespace
