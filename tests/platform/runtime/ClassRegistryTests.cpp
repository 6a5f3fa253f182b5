/*
 * Checks that classes can be found and instantiated by name, and that each request is held to an
 * expected base class. A small family of shapes covers the outcomes: plain construction, a
 * described factory, an abstract base, an unrelated class and a class left unregistered. Failed
 * requests come back as error results with distinct codes, whereas two classes claiming one name
 * raise an exception. Registration is shared by the whole process, so tests here see what earlier
 * ones registered.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "tests/support/TestSupport.h"

namespace {

long errorCode(const pf::Error& e) { return e.code(); }
using qvtest::code;

class RegShape : public pf::Object {
    PF_CLASS(RegShape, pf::Object)
public:
    virtual int corners() const = 0;
};

class RegTriangle : public RegShape {
    PF_CLASS(RegTriangle, RegShape)
public:
    int corners() const override { return 3; }
};

class RegSquare : public RegShape {
    PF_CLASS(RegSquare, RegShape)
public:
    int corners() const override { return 4; }
};

class RegUnrelated : public pf::Object {
    PF_CLASS(RegUnrelated, pf::Object)
};

// No plain initialiser, but a factory the description names.
class RegPolygon : public RegShape {
    PF_CLASS(RegPolygon, RegShape)
public:
    explicit RegPolygon(int n) : n_(n) {}
    int corners() const override { return n_; }
    // The int constructor suppresses the default one, so making this class by name depends on the
    // factory, which fixes the count at 5.
    static void describe(pf::ClassDescription<RegPolygon>& d) {
        d.factory([] { return std::make_shared<RegPolygon>(5); });
    }

private:
    int n_;
};

// Never registered by anyone.
class RegHidden : public RegShape {
    PF_CLASS(RegHidden, RegShape)
public:
    int corners() const override { return 0; }
};

} // namespace

namespace one {
// The macro receives the unqualified name, so the namespaces don't keep the two RegTwin classes
// apart in the registry.
class RegTwin : public pf::Object {
    PF_CLASS(RegTwin, pf::Object)
};
} // namespace one
namespace two {
class RegTwin : public pf::Object {
    PF_CLASS(RegTwin, pf::Object)
};
} // namespace two

namespace {

// RegShape isn't listed, yet the table below expects it to be refused as NotInstantiable and not
// as UnknownClass.
void registerShapes() { pf::registerClasses<RegTriangle, RegSquare, RegUnrelated, RegPolygon>(); }

TEST(ClassRegistry, MakesRegisteredClassesByNameCheckedAgainstTheExpectedBase) {
    registerShapes();
    struct Case {
        const char* name;
        // Also selects the branch in the loop, so a class that can be made must have a nonzero
        // corner count here. Successful rows leave the error field at its unused zero value.
        int corners;  // 0: an error is expected
        pf::RuntimeErrorCode error;
    };
    // Names match exactly: a single trailing space makes "RegTriangle " unknown. "RegUnrelated"
    // and "Object" are known, but they don't derive from RegShape.
    const Case cases[] = {
        {"RegTriangle", 3, {}},
        {"RegSquare", 4, {}},
        {"RegPolygon", 5, {}},
        {"RegUnrelated", 0, pf::RuntimeErrorCode::WrongClass},
        {"RegShape", 0, pf::RuntimeErrorCode::NotInstantiable},  // abstract
        {"RegHidden", 0, pf::RuntimeErrorCode::UnknownClass},    // never registered
        {"RegTriangle ", 0, pf::RuntimeErrorCode::UnknownClass},
        {"", 0, pf::RuntimeErrorCode::UnknownClass},
        {"Object", 0, pf::RuntimeErrorCode::WrongClass},
    };
    for (const auto& c : cases) {
        auto made = pf::ClassRegistry::make<RegShape>(c.name);
        if (c.corners) {
            ASSERT_TRUE(made.ok()) << c.name << ": " << made.error().debugDescription();
            EXPECT_EQ((*made)->corners(), c.corners);
            EXPECT_EQ((*made)->className(), c.name);
        } else {
            ASSERT_FALSE(made.ok()) << c.name;
            EXPECT_EQ(errorCode(made.error()), code(c.error)) << c.name << ": " << made.error().debugDescription();
        }
    }
    // The root base accepts everything that can be made.
    EXPECT_TRUE(pf::ClassRegistry::make<pf::Object>("RegUnrelated").ok());
    EXPECT_EQ(pf::ClassRegistry::find("RegSquare"), &RegSquare::staticClass());
    EXPECT_EQ(pf::ClassRegistry::find("RegHidden"), nullptr);
}

TEST(ClassRegistry, ClassRelationsFollowTheDeclaredBases) {
    const pf::Class& triangle = RegTriangle::staticClass();
    // Comparing addresses works because each class is described by a single Class object.
    EXPECT_EQ(triangle.superclass(), &RegShape::staticClass());
    EXPECT_EQ(RegShape::staticClass().superclass(), &pf::Object::staticClass());
    // The relation includes the class itself.
    EXPECT_TRUE(triangle.isSubclassOf(triangle));
    EXPECT_TRUE(triangle.isSubclassOf(pf::Object::staticClass()));
    EXPECT_FALSE(triangle.isSubclassOf(RegSquare::staticClass()));
    EXPECT_FALSE(RegShape::staticClass().isSubclassOf(triangle));
    // Applies a base check as make does, but yields the class and creates no object.
    auto lookedUp = pf::ClassRegistry::lookup("RegTriangle", RegShape::staticClass());
    ASSERT_TRUE(lookedUp.ok());
    EXPECT_EQ(*lookedUp, &triangle);
}

TEST(ClassRegistry, TwoClassesUnderOneNameAreAProgrammingError) {
    // The order matters: the first call claims the name, and the second finds it taken by a
    // different class.
    one::RegTwin::staticClass();
    EXPECT_THROW(two::RegTwin::staticClass(), std::logic_error);
}

} // namespace
