/*
 * Puts an objects handler through its operations and compares the resulting list order, active
 * object and key-value announcements with what is expected. The main table builds a fresh handler
 * per row, activates an item if the row asks for one, attaches an observer and then performs one
 * action. The log is compared whole, so the order and nesting of announcements are part of the
 * contract. Further tests cover refused arguments, equality, and the default quad another handler
 * computes from input and output sizes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "MVKit/MVQuad.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/objects/QVVavezidoProcessorObjectsHandler.h"

namespace {
namespace objects_handler_tests {

using Log = std::vector<std::string>;
using Objects = std::vector<std::shared_ptr<pf::Object>>;

// Items carry one-letter names here, so names() can show a whole list as a string such as "AXB",
// whose length is also the count. describe() is empty: the observed keys belong to the handler.
class Item : public pf::Object {
    PF_CLASS(Item, pf::Object)
public:
    explicit Item(std::string n) : name(std::move(n)) {}
    std::string description() const override { return name; }
    static void describe(pf::ClassDescription<Item>&) {}
    std::string name;
};

std::string indexText(const pf::IndexSet& indexes) {
    std::string out;
    for (std::size_t i : indexes) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

// Each announcement as "<key" before and "key>" after; indexed changes of "objects" name their
// kind and indexes.
struct Announcements {
    // The callbacks capture this and write to log, so an instance must stay where it was
    // constructed; after a copy or move they would still write to the old one.
    explicit Announcements(pf::Object& handler) {
        for (const char* key : {"objects", "count", "activeObject", "hasActiveObject"}) {
            // With Prior a change calls back twice, before and after it happens, told apart by
            // isPrior. A change made inside another one therefore appears as a pair nested in the
            // outer pair.
            observations.push_back(handler.observe(key, pf::ObservingOptions::Prior, [this, key](const pf::KeyValueChange& c) {
                std::string text = key;
                if (std::string(key) == "objects") {
                    // Indexed by the numeric value of the change kind, so the order of these texts
                    // has to follow the order of the enumerators, starting at 0.
                    static const char* kinds[] = {"set", "ins", "rem", "rep"};
                    text += std::string(" ") + kinds[int(c.kind)] + " " + indexText(c.indexes);
                }
                log.push_back(c.isPrior ? "<" + text : text + ">");
            }));
        }
    }
    std::vector<pf::Observation> observations;
    Log log;
};

std::string names(const Objects& objects) {
    std::string out;
    for (const auto& o : objects) out += o->description();
    return out;
}

struct HandlerCase {
    const char* name;
    int initialCount;     // items A, B, C, ... in this order
    int activeIndex;      // -1: none
    std::function<void(QVBasicProcessorObjectsHandler&, const Objects&)> action;
    const char* order;    // the list afterwards
    const char* active;   // the active object afterwards, "" for none
    Log announcements;
};

// Activating an object moves it to the end of the list. Activating A in ABC gives BCA, announced
// as a replacement of indexes 0 to 2 inside one activeObject pair; a second pair then covers the
// new active object. An object that is already last skips the first pair. hasActiveObject is
// expected only from useAsActiveObject, not from removals.
TEST(QVProcessorObjectsHandlerTest, EachOperationChangesTheListAndAnnouncesAsDocumented) {
    auto item = [](const char* n) { return std::make_shared<Item>(n); };
    // Back means the start of the list, and the default position is just before the active object:
    // adding X to AB with B active gives XAB or AXB. Removing everything while C is active takes C
    // out first, at index 2, then indexes 0 and 1, within one count pair. Some rows expect a pair
    // although nothing changes, such as removeActiveObject with none active.
    const std::vector<HandlerCase> cases = {
        {"add behind the active object", 2, 1, [&](auto& h, auto&) { h.addObject(item("X")); }, "AXB", "B",
         {"<count", "<objects ins 1", "objects ins 1>", "count>"}},
        {"add at the front without an active object", 2, -1, [&](auto& h, auto&) { h.addObject(item("X")); }, "ABX",
         "", {"<count", "<objects ins 2", "objects ins 2>", "count>"}},
        {"add at the back while one is active", 2, 1,
         [&](auto& h, auto&) { h.addObject(item("X"), QVProcessorObjectPositionBack); }, "XAB", "B",
         {"<count", "<objects ins 0", "objects ins 0>", "count>"}},
        {"add at an unknown position does nothing", 2, 1, [&](auto& h, auto&) { h.addObject(item("X"), 2); }, "AB",
         "B", {}},
        {"activate the active object again", 3, 2, [](auto& h, auto& o) { h.useAsActiveObject(o[2]); }, "ABC", "C",
         {}},
        {"deactivate with nothing active", 3, -1, [](auto& h, auto&) { h.useAsActiveObject(nullptr); }, "ABC", "",
         {}},
        {"activate the first of three", 3, -1, [](auto& h, auto& o) { h.useAsActiveObject(o[0]); }, "BCA", "A",
         {"<activeObject", "<objects rep 0,1,2", "objects rep 0,1,2>", "activeObject>", "<activeObject",
          "<hasActiveObject", "activeObject>", "hasActiveObject>"}},
        {"activate the last while none is active", 3, -1, [](auto& h, auto& o) { h.useAsActiveObject(o[2]); }, "ABC",
         "C", {"<activeObject", "<hasActiveObject", "activeObject>", "hasActiveObject>"}},
        {"deactivate", 3, 2, [](auto& h, auto&) { h.useAsActiveObject(nullptr); }, "ABC", "",
         {"<activeObject", "<hasActiveObject", "activeObject>", "hasActiveObject>"}},
        {"remove the active object", 3, 2, [](auto& h, auto& o) { h.removeObject(o[2]); }, "AB", "",
         {"<count", "<activeObject", "<objects rem 2", "objects rem 2>", "activeObject>", "count>"}},
        {"remove another object", 3, 2, [](auto& h, auto& o) { h.removeObject(o[0]); }, "BC", "C",
         {"<count", "<objects rem 0", "objects rem 0>", "count>"}},
        {"remove the active object with none active", 2, -1, [](auto& h, auto&) { h.removeActiveObject(); }, "AB", "",
         {"<count", "<activeObject", "activeObject>", "count>"}},
        {"remove all from an empty handler", 0, -1, [](auto& h, auto&) { h.removeAllObjects(); }, "", "",
         {"<activeObject", "activeObject>"}},
        {"remove all while one is active", 3, 2, [](auto& h, auto&) { h.removeAllObjects(); }, "", "",
         {"<count", "<activeObject", "<objects rem 2", "objects rem 2>", "activeObject>", "<objects rem 0,1",
          "objects rem 0,1>", "count>"}},
        {"replace the whole list while one is active", 2, 1,
         [&](auto& h, auto&) { h.replaceObjectsWithObjects({item("X"), item("Y")}); }, "XY", "Y",
         {"<activeObject", "<objects rep 0,1", "objects rep 0,1>", "activeObject>"}},
        {"replace the whole list with none active", 2, -1,
         [&](auto& h, auto&) { h.replaceObjectsWithObjects({item("X"), item("Y")}); }, "XY", "",
         {"<objects rep 0,1", "objects rep 0,1>"}},
        {"replace the active object", 3, 2, [&](auto& h, auto& o) { h.replaceObject(o[2], item("X")); }, "ABX", "X",
         {"<activeObject", "<objects rep 2", "objects rep 2>", "activeObject>"}},
        {"replace another object", 3, 2, [&](auto& h, auto& o) { h.replaceObject(o[0], item("X")); }, "XBC", "C",
         {"<objects rep 0", "objects rep 0>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Objects initial;
        for (int i = 0; i < c.initialCount; ++i) initial.push_back(item(std::string(1, char('A' + i)).c_str()));
        auto handler = QVBasicProcessorObjectsHandler::make(initial);
        // Activation reorders the list unless the object is already last. The rows use the last
        // index, 1 of two or 2 of three, and the check below stops the test if a new row does not.
        if (c.activeIndex >= 0) handler->useAsActiveObject(initial[std::size_t(c.activeIndex)]);
        ASSERT_EQ(names(handler->objects()), names(initial));
        // Attached after the setup, so that the log starts with the action under test and not with
        // the activation above.
        Announcements announcements(*handler);
        c.action(*handler, initial);
        EXPECT_EQ(names(handler->objects()), c.order);
        EXPECT_EQ(handler->activeObject() ? handler->activeObject()->description() : "", c.active);
        EXPECT_EQ(handler->count(), std::string(c.order).size());
        EXPECT_EQ(announcements.log, c.announcements);
        EXPECT_EQ(handler->valueForKey("count")->uintValue(), handler->count());
    }
}

// A refusal has to come before the first announcement, or an observer would hear the start of a
// change that never ends. b is active so that a refused call that disturbs the active object shows
// up too.
TEST(QVProcessorObjectsHandlerTest, BrokenPreconditionsAreRefusedAndChangeNothing) {
    auto a = std::make_shared<Item>("A"), b = std::make_shared<Item>("B"), stranger = std::make_shared<Item>("S");
    auto handler = QVBasicProcessorObjectsHandler::make({a, b});
    handler->useAsActiveObject(b);
    Announcements announcements(*handler);
    // The actions share one handler, so a refusal that altered it would also spoil the rows after
    // it.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"add null", [&] { handler->addObject(nullptr); }},
        {"add null at the back", [&] { handler->addObject(nullptr, QVProcessorObjectPositionBack); }},
        {"replace a stranger", [&] { handler->replaceObject(stranger, a); }},
        {"replace with null", [&] { handler->replaceObject(a, nullptr); }},
        {"replace the list with another length", [&] { handler->replaceObjectsWithObjects({a}); }},
        {"activate a stranger", [&] { handler->useAsActiveObject(stranger); }},
        {"remove a stranger", [&] { handler->removeObject(stranger); }},
        {"remove null", [&] { handler->removeObject(nullptr); }},
    };
    for (const auto& [name, action] : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW(action(), MVInvalidArgumentException);
        EXPECT_EQ(handler->objects(), (Objects{a, b}));
        EXPECT_EQ(handler->activeObject(), b);
    }
    EXPECT_TRUE(announcements.log.empty());
    EXPECT_THROW(QVBasicProcessorObjectsHandler::make({a, nullptr}), MVInvalidArgumentException);
}

// Plain quads compare by corners, transformable quads by identity: removal takes every element
// equal to the object, and the active one is known by identity.
TEST(QVProcessorObjectsHandlerTest, EqualityIsTheObjectsOwn) {
    const auto rect = pf::Rect::make(0, 0, 10, 10), other = pf::Rect::make(20, 0, 10, 10);
    auto plain = MVQuad::quadFromRect(rect), twin = MVQuad::quadFromRect(rect);
    auto movable = MVQuad::quadFromRect<QVTransformableQuad>(other);
    auto movableTwin = MVQuad::quadFromRect<QVTransformableQuad>(other);
    auto handler = QVBasicProcessorObjectsHandler::make({plain, movable, twin, movableTwin});
    // movable has the same corners but is another object, so it stays.
    handler->removeObject(movableTwin);
    EXPECT_EQ(handler->objects(), (Objects{plain, movable, twin}));
    // This new quad is not in the list itself, but its corners match both plain and twin, and both
    // go.
    handler->removeObject(MVQuad::quadFromRect(rect));
    EXPECT_EQ(handler->objects(), (Objects{movable}));

    // The very object is made active, not the first equal one.
    handler = QVBasicProcessorObjectsHandler::make({plain, twin, movable});
    // Choosing the first equal object would move plain and leave twin, movable, plain. The check
    // compares pointers, which tells the two apart where corners could not.
    handler->useAsActiveObject(twin);
    EXPECT_EQ(handler->objects(), (Objects{plain, movable, twin}));
    EXPECT_EQ(handler->activeObject(), twin);
}

// Adding keeps the active object last and active through every later change.
TEST(QVProcessorObjectsHandlerTest, TheActiveObjectStaysLastAndActive) {
    auto a = std::make_shared<Item>("A"), b = std::make_shared<Item>("B");
    auto handler = QVBasicProcessorObjectsHandler::make({a});
    handler->useAsActiveObject(a);
    // Both additions land just before the active A: B gives BA, then C gives BCA.
    handler->addObject(b);
    handler->addObject(std::make_shared<Item>("C"), QVProcessorObjectPositionFront);
    EXPECT_EQ(names(handler->objects()), "BCA");
    EXPECT_EQ(handler->activeObject(), a);
    EXPECT_TRUE(handler->valueForKey("hasActiveObject")->boolValue());
    EXPECT_EQ(handler->valueForKey("activeObject")->asObject(), a);
}

struct Dimensions : QVFeatureContentDimensionsProvider {
    pf::Size inputSize() const override { return in; }
    pf::Size outputSize() const override { return out; }
    pf::Size in, out;
};

TEST(QVProcessorObjectsHandlerTest, TheVavezidoDefaultQuadFitsTheInputIntoTheOutput) {
    struct Case {
        pf::Size in, out;
        pf::Rect expected;
    };
    // The scale is the smaller of the two size ratios. For 3000 x 2000 in 1000 x 1000 it is 1/3,
    // giving 1000 x 666.67; the height rounds to 667 and the origin becomes (1000 - 667) / 2 =
    // 166.5. Centring uses the rounded size, which is why the last row starts at (2.5 - 3) / 2 =
    // -0.25.
    const std::vector<Case> cases = {
        {{3000, 2000}, {1000, 1000}, pf::Rect::make(0, 166.5, 1000, 667)},
        {{1000, 1000}, {2000, 1000}, pf::Rect::make(500, 0, 1000, 1000)},
        {{3, 1}, {5, 5}, pf::Rect::make(0, 1.5, 5, 2)},         // 1.67 rounds to 2; the origin stays unrounded
        {{2, 2}, {2.5, 2.5}, pf::Rect::make(-0.25, -0.25, 3, 3)},  // a half rounds away from zero
    };
    auto dimensions = std::make_shared<Dimensions>();
    QVVavezidoProcessorObjectsHandler handler(dimensions);
    for (const auto& c : cases) {
        // The handler exists before these sizes are set, so defaultQuad has to ask the provider
        // again on each call; a cached quad would fail from the second row on.
        dimensions->in = c.in;
        dimensions->out = c.out;
        auto quad = handler.defaultQuad();
        ASSERT_TRUE(quad);
        EXPECT_EQ(quad->corners(), MVQuad::quadFromRect(c.expected)->corners())
            << c.in.width << "x" << c.in.height << " in " << c.out.width << "x" << c.out.height;
    }
    // An input without width cannot be scaled, and the answer is no quad, just as it is without a
    // provider.
    dimensions->in = {0, 100};
    EXPECT_FALSE(handler.defaultQuad());
    handler.setDimensionsProvider(nullptr);
    EXPECT_FALSE(handler.defaultQuad());
}

}  // namespace objects_handler_tests
}  // namespace
