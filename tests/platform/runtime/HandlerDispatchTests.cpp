/*
 * Calls member functions by string name with boxed arguments, as a screen driven by a data model
 * would. Each class's describe ties names to functions or lambdas; perform then finds the name,
 * checks the number and types of the arguments, runs the handler and boxes its result. Problems in
 * any of these steps come back as error results. The screen's log records which handlers ran and
 * in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/ClassDescription.h"
#include "tests/support/TestSupport.h"

using pf::Value;

namespace {

using qvtest::code;

class DispatchScreen : public pf::Object {
    PF_CLASS(DispatchScreen, pf::Object)
public:
    // Filled by the handlers that act on the screen; scaled and lookUp answer through their return
    // value instead.
    std::vector<std::string> log;

    void brushSizeSelected(double size) { log.push_back("size " + std::to_string(static_cast<int>(size))); }
    // Virtual, and registered through a member pointer to the base function. Such a pointer still
    // dispatches virtually, so a subclass override runs without being registered again.
    virtual void itemToggled(const std::string& key, bool on) { log.push_back(key + (on ? " on" : " off")); }
    double scaled(double v, int factor) const { return v * factor; }
    // An error returned here becomes the error of the perform call itself, not a value inside a
    // successful result.
    pf::Result<Value> lookUp(const std::string& key) {
        if (key.empty()) return pf::Error("test", 7, std::string("empty key"));
        return Value("found " + key);
    }

    // The colon in "bordersItemToggled:" is simply part of the registered name. The loop's lambdas
    // capture key by value because each key string is gone after its turn, while the handlers
    // remain.
    static void describe(pf::ClassDescription<DispatchScreen>& d) {
        d.handler("brushSizeSelected", &DispatchScreen::brushSizeSelected)
            .handler("bordersItemToggled:", &DispatchScreen::itemToggled)
            .handler("scaled", &DispatchScreen::scaled)
            .handler("lookUp", &DispatchScreen::lookUp);
        // Names built at run time from a model's item keys.
        for (std::string key : {"crop", "rotate"})
            d.handler(key + "ActionTriggered", [key](DispatchScreen& s) { s.log.push_back(key + " action"); });
    }
};

class DispatchSubScreen : public DispatchScreen {
    PF_CLASS(DispatchSubScreen, DispatchScreen)
public:
    void itemToggled(const std::string& key, bool on) override { log.push_back("sub " + key + (on ? " on" : " off")); }
    static void describe(pf::ClassDescription<DispatchSubScreen>& d) {
        // Adds one name to those inherited; the lambda can take the subclass because only this
        // class describes it.
        d.handler("flipActionTriggered", [](DispatchSubScreen& s) { s.log.push_back("flip action"); });
    }
};

TEST(HandlerDispatch, HandlersRunByNameWithBoxedArguments) {
    auto s = std::make_shared<DispatchScreen>();
    // The boxed integer 12 is converted to the handler's double parameter.
    EXPECT_TRUE(s->perform("brushSizeSelected", {Value(12)}).ok());
    EXPECT_TRUE(s->perform("cropActionTriggered").ok());
    EXPECT_TRUE(s->perform("bordersItemToggled:", {Value("borders"), Value(true)}).ok());
    EXPECT_EQ(s->log, (std::vector<std::string>{"size 12", "crop action", "borders on"}));

    // 1.5f is widened to double and multiplied by 4, giving 6.0. The const member function is
    // callable like the others.
    auto scaled = s->perform("scaled", {Value(1.5f), Value(4)});
    ASSERT_TRUE(scaled.ok());
    EXPECT_EQ(*scaled, Value(6.0));
    // A handler that returns nothing still succeeds, with nil as its value.
    EXPECT_TRUE(s->perform("cropActionTriggered")->isNil());
    EXPECT_EQ(*s->perform("lookUp", {Value("a")}), Value("found a"));
    auto failed = s->perform("lookUp", {Value("")});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), pf::Error("test", 7, std::string("empty key")));
}

TEST(HandlerDispatch, WrongNamesAndArgumentsAreErrorsThatRunNothing) {
    auto s = std::make_shared<DispatchScreen>();
    struct Case {
        const char* name;
        pf::Array arguments;
        pf::RuntimeErrorCode error;
    };
    // The argument count is judged apart from the types: no argument or two give InvalidArguments,
    // while one of the wrong type gives InvalidValue. An extra colon makes a different, unknown
    // name, and the text "yes" isn't accepted as a bool.
    const Case cases[] = {
        {"zoomActionTriggered", {}, pf::RuntimeErrorCode::UnknownHandler},
        {"brushSizeSelected:", {Value(1)}, pf::RuntimeErrorCode::UnknownHandler},
        {"brushSizeSelected", {}, pf::RuntimeErrorCode::InvalidArguments},
        {"brushSizeSelected", {Value(1), Value(2)}, pf::RuntimeErrorCode::InvalidArguments},
        {"brushSizeSelected", {Value("big")}, pf::RuntimeErrorCode::InvalidValue},
        {"bordersItemToggled:", {Value("k"), Value("yes")}, pf::RuntimeErrorCode::InvalidValue},
    };
    for (const auto& c : cases) {
        auto r = s->perform(c.name, c.arguments);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().code(), code(c.error)) << c.name << ": " << r.error().debugDescription();
    }
    // All the cases share one object, so a single handler run by mistake would leave an entry
    // here.
    EXPECT_TRUE(s->log.empty());
    auto r = s->perform("bordersItemToggled:", {Value("k"), Value("yes")});
    // Arguments are numbered from 1 in the message: "k" is a good string, so the complaint is
    // about the second.
    EXPECT_NE(r.error().localizedDescription().find("Argument 2"), std::string::npos)
        << r.error().localizedDescription();
}

TEST(HandlerDispatch, MissingHandlersShowWhenAModelIsLoaded) {
    // What a screen does with its model's item keys before anyone taps.
    auto missing = [](const pf::Class& cls, std::vector<std::string> keys) {
        std::vector<std::string> out;
        // Asks the class and needs no instance, so a model can be checked before its screen
        // exists.
        for (const auto& k : keys)
            if (!cls.hasHandler(k + "ActionTriggered")) out.push_back(k);
        return out;
    };
    EXPECT_EQ(missing(DispatchScreen::staticClass(), {"crop", "rotate", "flip"}), std::vector<std::string>{"flip"});
    EXPECT_TRUE(missing(DispatchSubScreen::staticClass(), {"crop", "rotate", "flip"}).empty());
    // Counts v and factor; the object the handler runs on isn't included.
    EXPECT_EQ(DispatchScreen::staticClass().handler("scaled")->arity, 2u);
    EXPECT_TRUE(std::make_shared<DispatchScreen>()->respondsTo("brushSizeSelected"));
}

TEST(HandlerDispatch, SubclassesInheritHandlersAndTheirOverridesRun) {
    auto s = std::make_shared<DispatchSubScreen>();
    ASSERT_TRUE(s->perform("bordersItemToggled:", {Value("b"), Value(false)}).ok());
    ASSERT_TRUE(s->perform("rotateActionTriggered").ok());
    ASSERT_TRUE(s->perform("flipActionTriggered").ok());
    // The first entry comes from the override, the second from a handler inherited from the base
    // and the third from the subclass's own.
    EXPECT_EQ(s->log, (std::vector<std::string>{"sub b off", "rotate action", "flip action"}));
}

} // namespace
