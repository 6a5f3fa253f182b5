/*
 * Exercises MVProgram against live GL contexts, from the reflection of a linked program to typed
 * uniform access by name, nested binding and failures. The later tests concern sharing: users made
 * from the same two sources in one context draw with a single linked GL program, while each keeps
 * its own uniform values. Those values must therefore be put into GL whenever a different user is
 * bound. Further contexts, threads and sharegroups then show when a separate copy is linked and
 * who may delete it.
 */
#include "MVEngine/gpu/MVProgram.h"

#include <future>
#include <thread>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVKit/MVVector.h"

using namespace gputest;

namespace {

// Every uniform and attribute here contributes to the outputs. One that did not could be dropped
// by the linker, and the reflection test would miss it.
const char* kProgramVertex = R"(
attribute vec4 position;
attribute vec2 texcoord;
uniform mat4 modelview;
uniform mat3 texture;
uniform mat2 rotation;
varying highp vec2 vTexcoord;
void main() {
    vTexcoord = (texture * vec3(rotation * texcoord, 1.0)).xy;
    gl_Position = modelview * position;
}
)";

// Covers the scalar, vector, sampler and array kinds that the uniform tests need. Both branches of
// the conditional and all three weights are read, which keeps each uniform active.
const char* kFragment = R"(
precision highp float;
uniform sampler2D sourceTexture;
uniform float amount;
uniform int steps;
uniform bool inverted;
uniform vec2 offset;
uniform vec3 tint;
uniform vec4 color;
uniform float weights[3];
varying highp vec2 vTexcoord;
void main() {
    vec4 sampled = texture2D(sourceTexture, vTexcoord + offset);
    float w = weights[0] + weights[1] + weights[2];
    gl_FragColor = inverted ? color : sampled * amount * float(steps) * w + vec4(tint, 0.0);
}
)";

class MVProgramTest : public GPUTest {
protected:
    // Compiling needs a current GL context, so the base class sets up first.
    void SetUp() override {
        GPUTest::SetUp();
        program = MVProgram::programWithSources(kProgramVertex, kFragment);
    }
    // A user of the shader pair made anew for each test; the sharing tests compare further users
    // with it.
    std::shared_ptr<MVProgram> program;
};
INSTANTIATE_GPU_TEST(MVProgramTest);

TEST_P(MVProgramTest, ReflectsItsActiveUniformsAndAttributes) {
    EXPECT_EQ(program->attributes(), (std::set<std::string>{"position", "texcoord"}));
    // GL reports an array under the name of its first element, so weights is a single entry called
    // "weights[0]", whose size of 3 is checked further down.
    std::set<std::string> uniforms = {"modelview", "texture", "rotation", "sourceTexture", "amount",    "steps",
                                      "inverted",  "offset",  "tint",     "color",         "weights[0]"};
    EXPECT_EQ(program->uniforms(), uniforms);
    // The index kept for a uniform is its GL location, the number the glUniform calls take, and
    // not its position in the list of active uniforms.
    for (const auto& [name, object] : program->uniformToObject()) {
        EXPECT_EQ(object.name, name);
        EXPECT_EQ(static_cast<GLint>(object.index), glGetUniformLocation(program->name(), name.c_str())) << name;
    }
    EXPECT_EQ(program->uniformToObject().at("weights[0]").size, 3);
    EXPECT_EQ(program->uniformToObject().at("tint").type, static_cast<unsigned>(GL_FLOAT_VEC3));
    EXPECT_EQ(program->attributeForName("texcoord"),
              static_cast<unsigned>(glGetAttribLocation(program->name(), "texcoord")));
    // An unknown name gives 0, which can also be the location of a real uniform. Only
    // containsUniform tells the two apart.
    EXPECT_EQ(program->uniformForName("absent"), 0u);
    EXPECT_TRUE(program->containsAttribute("position"));
    EXPECT_FALSE(program->containsUniform("position"));
    EXPECT_TRUE(program->isProgramValid());
}

// A value is converted to the type the shader declares and reads back in that type, so what comes
// out may differ in kind from what went in. The numbers used are exact in a float, which allows
// plain equality.
TEST_P(MVProgramTest, UniformsTakeValuesOfTheirKindAndReadThemBack) {
    program->setObjectForKeyedSubscript(pf::Value(3), "amount");  // an integer for a float
    EXPECT_EQ(program->objectForKeyedSubscript("amount"), pf::Value(3.0f));
    program->setObjectForKeyedSubscript(pf::Value(true), "amount");
    EXPECT_EQ(program->objectForKeyedSubscript("amount").floatValue(), 1.0f);
    program->setObjectForKeyedSubscript(pf::Value(0.25), "amount");
    EXPECT_EQ(program->objectForKeyedSubscript("amount").floatValue(), 0.25f);
    // An unsigned value given to an int uniform reads back as a signed 7.
    program->setObjectForKeyedSubscript(pf::Value(7u), "steps");
    EXPECT_EQ(program->objectForKeyedSubscript("steps"), pf::Value(7));
    program->setObjectForKeyedSubscript(pf::Value(true), "inverted");
    EXPECT_EQ(program->objectForKeyedSubscript("inverted").intValue(), 1);
    // A sampler's value is the number of a texture unit, hence an integer.
    program->setObjectForKeyedSubscript(pf::Value(2), "sourceTexture");
    EXPECT_EQ(program->objectForKeyedSubscript("sourceTexture"), pf::Value(2));
    program->setObjectForKeyedSubscript(valueWithMVVector2({0.5f, -1}), "offset");
    EXPECT_EQ(MVVector2Value(program->objectForKeyedSubscript("offset")), (MVVector2{0.5f, -1}));
    program->setObjectForKeyedSubscript(valueWithMVVector3({0.5f, 0.25f, 1}), "tint");
    EXPECT_EQ(MVVector3Value(program->objectForKeyedSubscript("tint")), (MVVector3{0.5f, 0.25f, 1}));
    program->setObjectForKeyedSubscript(valueWithMVVector4({1, 2, 3, 4}), "color");
    EXPECT_EQ(MVVector4Value(program->objectForKeyedSubscript("color")), (MVVector4{1, 2, 3, 4}));
    glm::mat4 modelview(1.0f);
    // glm stores matrices by column, so this sets the translation (2, 3, 4). The matrix is not
    // symmetric, and a transposition on the way in or out would show.
    modelview[3] = glm::vec4(2, 3, 4, 1);
    program->setObjectForKeyedSubscript(valueWithGLKMatrix4(modelview), "modelview");
    EXPECT_EQ(GLKMatrix4Value(program->objectForKeyedSubscript("modelview")), modelview);
    glm::mat3 texture(2.0f);
    program->setObjectForKeyedSubscript(valueWithGLKMatrix3(texture), "texture");
    EXPECT_EQ(GLKMatrix3Value(program->objectForKeyedSubscript("texture")), texture);
    // The columns are (0, 1) and (-1, 0), a quarter turn; transposed it would turn the other way
    // and fail the comparison.
    glm::mat2 rotation(0, 1, -1, 0);
    program->setObjectForKeyedSubscript(valueWithGLKMatrix2(rotation), "rotation");
    EXPECT_EQ(GLKMatrix2Value(program->objectForKeyedSubscript("rotation")), rotation);
}

TEST_P(MVProgramTest, WrongValuesAndNamesAreRefusedBeforeGL) {
    // A known value goes in first, so that the read after the refused write can show that it was
    // left alone.
    program->setObjectForKeyedSubscript(pf::Value(5), "steps");
    std::string reason =
        reasonOf<MVInvalidArgumentException>([&] { program->setObjectForKeyedSubscript(pf::Value(1.5f), "steps"); });
    EXPECT_CONTAINS(reason,
                    "Tried to set uniform 'steps' and got class containing type f instead of valid types "
                    "[B, c, s, i, q, q, S, I, Q, Q]");
    EXPECT_EQ(program->objectForKeyedSubscript("steps"), pf::Value(5));
    EXPECT_THROW(program->setObjectForKeyedSubscript(pf::Value(1.5), "sourceTexture"), MVInvalidArgumentException);
    // This vector also consists of two floats, but its type differs from MVVector2. Values are
    // matched by their declared type, not by their memory layout.
    reason = reasonOf<MVInvalidArgumentException>([&] {
        program->setObjectForKeyedSubscript(valueWithGLKVector2({1, 2}), "offset");
    });
    EXPECT_CONTAINS(reason, "instead of valid types [{MVVector2=ff}]");
    reason =
        reasonOf<MVInvalidArgumentException>([&] { program->setObjectForKeyedSubscript(pf::Value("red"), "amount"); });
    EXPECT_CONTAINS(reason, "Tried to set uniform 'amount' and got class of type string instead of NSValue");
    // Reflection lists the array, yet it can be neither written nor read by name. The two
    // directions raise different exceptions: an invalid argument for the write, an internal
    // inconsistency for the read.
    reason = reasonOf<MVInvalidArgumentException>(
        [&] { program->setObjectForKeyedSubscript(pf::Value(1.0f), "weights[0]"); });
    EXPECT_CONTAINS(reason, "Object 'weights[0]' is of an array type, which is currently not supported");
    EXPECT_THROW(program->objectForKeyedSubscript("weights[0]"), MVInternalInconsistencyException);
    // An attribute's name is known to the program but is no uniform, so it is treated like a name
    // that does not exist.
    reason = reasonOf<MVInternalInconsistencyException>(
        [&] { program->setObjectForKeyedSubscript(pf::Value(1.0f), "position"); });
    EXPECT_CONTAINS(reason, "Given name 'position' is not a valid uniform in this program");
    EXPECT_THROW(program->objectForKeyedSubscript("nothing"), MVInternalInconsistencyException);
    // GL records an error for a mismatched uniform call, so a clear error state shows that none of
    // the refused values got that far.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MVProgramTest, BindingRestoresTheProgramThatWasCurrent) {
    // Other sources, so that it is another GL program.
    auto other = MVProgram::programWithSources(kProgramVertex, std::string(kFragment) + "\n// another program\n");
    ASSERT_NE(other->name(), program->name());
    auto current = [] {
        GLint name = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        return static_cast<GLuint>(name);
    };
    // Makes another program current by a direct GL call. MVProgram has to ask GL what to restore,
    // as it was not told about this one.
    glUseProgram(other->name());
    // Setting a uniform may need the program bound for a moment, but the caller's current program
    // must be back afterwards.
    program->setObjectForKeyedSubscript(pf::Value(1.0f), "amount");
    EXPECT_EQ(current(), other->name());
    // Binds do not count. The second one must not record the program itself as the one to restore,
    // or the single unbind below would leave it current.
    program->bind();
    program->bind();
    EXPECT_EQ(current(), program->name());
    program->unbind();
    EXPECT_EQ(current(), other->name());
    // An unbind with no bind outstanding changes nothing.
    program->unbind();
    EXPECT_EQ(current(), other->name());
    // The same holds for nested execution: the other program comes back once the outer call has
    // ended.
    program->bindAndExecute([&] { program->bindAndExecute([&] { EXPECT_EQ(current(), program->name()); }); });
    EXPECT_EQ(current(), other->name());
    // Undoes the direct glUseProgram call above, so that no program stays current past the test.
    glUseProgram(0);
}

TEST_P(MVProgramTest, CompilationAndLinkFailuresRaiseTheirExceptions) {
    // Caught by hand because the exception's name is checked as well as its reason. The
    // ADD_FAILURE line is reached only when nothing was thrown.
    try {
        MVProgram::programWithSources("void main() { gl_Position = undefinedThing; }", kFragment);
        ADD_FAILURE() << "a broken vertex shader compiled";
    } catch (const MVGLException& e) {
        EXPECT_EQ(e.name(), kMVGLShaderCompilationFailedException);
        // 35633 is GL_VERTEX_SHADER in decimal, and 35632 below is GL_FRAGMENT_SHADER. The reason
        // carries the source too, so a failing shader can be recognised from the message.
        EXPECT_CONTAINS(e.reason(),
                        "Failed compiling shader: type: 35633, source: void main() { gl_Position = undefinedThing; }");
    }
    try {
        MVProgram::programWithSources(kProgramVertex, "void main() { broken }");
        ADD_FAILURE() << "a broken fragment shader compiled";
    } catch (const MVGLException& e) {
        EXPECT_CONTAINS(e.reason(), "type: 35632");
    }
    // Both compile; the fragment shader reads a varying the vertex shader never writes.
    const char* mismatched =
        "precision mediump float; varying vec3 missing; void main() { gl_FragColor = vec4(missing, 1.0); }";
    std::string reason = reasonOf<MVGLException>([&] { MVProgram::programWithSources(kProgramVertex, mismatched); });
    EXPECT_EQ(reason, "Shader link failed");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MVProgramTest, TheSamePairOfSourcesIsLinkedOncePerContext) {
    auto again = MVProgram::programWithSources(kProgramVertex, kFragment);
    EXPECT_TRUE(again->sharesLinkedProgramWith(*program));
    EXPECT_EQ(again->name(), program->name());
    // Another context of the group links its own, once; so does a context of another group.
    auto sibling = makeContext(GetParam(), context->sharegroup());
    // Programs are linked for the context that is current when they are asked for, so each switch
    // here decides where the next one belongs.
    MVGLContext::setCurrentContext(sibling);
    auto siblings = MVProgram::programWithSources(kProgramVertex, kFragment);
    EXPECT_FALSE(siblings->sharesLinkedProgramWith(*program));
    // Names are unique within a sharegroup, so two separate programs in sibling contexts must have
    // different ones.
    EXPECT_NE(siblings->name(), program->name());
    EXPECT_TRUE(MVProgram::programWithSources(kProgramVertex, kFragment)->sharesLinkedProgramWith(*siblings));
    // Let go while its own context is still current, as is the foreign program below.
    siblings.reset();
    auto stranger = makeContext(GetParam());
    MVGLContext::setCurrentContext(stranger);
    auto foreign = MVProgram::programWithSources(kProgramVertex, kFragment);
    // Only the sharing is checked, not the name: groups number their objects independently, so the
    // two names may well be equal.
    EXPECT_FALSE(foreign->sharesLinkedProgramWith(*program));
    foreign.reset();
    MVGLContext::setCurrentContext(context);
    // Other sources (a factory's insertions, say) are another program.
    auto other = MVProgram::programWithSources(kProgramVertex, std::string(kFragment) + "\n#define INSERTED 1\n");
    EXPECT_FALSE(other->sharesLinkedProgramWith(*program));
    EXPECT_NE(other->name(), program->name());
}

TEST_P(MVProgramTest, UsersOfOneLinkedProgramKeepTheirOwnUniforms) {
    auto second = MVProgram::programWithSources(kProgramVertex, kFragment);
    // Without a shared GL program the values could not collide and the checks below would prove
    // nothing.
    ASSERT_TRUE(second->sharesLinkedProgramWith(*program));
    const MVVector4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    program->setObjectForKeyedSubscript(valueWithMVVector4(red), "color");
    program->setObjectForKeyedSubscript(pf::Value(2.5f), "amount");
    second->setObjectForKeyedSubscript(valueWithMVVector4(green), "color");
    EXPECT_EQ(MVVector4Value(program->objectForKeyedSubscript("color")), red);
    EXPECT_EQ(program->objectForKeyedSubscript("amount").floatValue(), 2.5f);
    EXPECT_EQ(MVVector4Value(second->objectForKeyedSubscript("color")), green);
    // What the second never set reads zero, as in a program of its own.
    EXPECT_EQ(second->objectForKeyedSubscript("amount").floatValue(), 0.0f);

    // What GL holds while a user is bound is that user's, also after another user of the same
    // program was bound inside it on the same thread.
    auto heldColor = [&] {
        GLfloat values[4] = {0, 0, 0, 0};
        // Asks GL itself for the value, not the object, and so sees what a draw call at this
        // moment would use.
        glGetUniformfv(program->name(), static_cast<GLint>(program->uniformForName("color")), values);
        return MVVector4{values[0], values[1], values[2], values[3]};
    };
    program->bindAndExecute([&] {
        EXPECT_EQ(heldColor(), red);
        // The inner user overwrites the shared colour with green. When it ends, red has to be put
        // back, although the outer user is not bound anew by the caller.
        second->bindAndExecute([&] { EXPECT_EQ(heldColor(), green); });
        EXPECT_EQ(heldColor(), red);
        // Writing through a user that is not bound must not leak into the GL program either, since
        // the bound user may draw next.
        second->setObjectForKeyedSubscript(valueWithMVVector4(green), "color");
        EXPECT_EQ(heldColor(), red);
    });
    // A user that goes away leaves the others' values intact.
    auto third = MVProgram::programWithSources(kProgramVertex, kFragment);
    third->setObjectForKeyedSubscript(valueWithMVVector4({0, 0, 1, 1}), "color");
    third.reset();
    EXPECT_EQ(MVVector4Value(program->objectForKeyedSubscript("color")), red);
}

// A user made in one context and bound in another context of the group (on another thread, while
// the first context's users draw) draws with a copy linked in that context, never with the
// program the first context draws with.
TEST_P(MVProgramTest, AUserBoundInAnotherContextTakesACopyLinkedThere) {
    auto traveller = MVProgram::programWithSources(kProgramVertex, kFragment);
    ASSERT_TRUE(traveller->sharesLinkedProgramWith(*program));
    // Set before the move to the other context, to show at the end that the copy takes over
    // existing values.
    traveller->setObjectForKeyedSubscript(pf::Value(3.0f), "amount");
    // Noted now, because the traveller's own name changes once it is bound in the sibling context.
    const unsigned original = program->name();
    auto sibling = makeContext(GetParam(), context->sharegroup());
    // The first promise reports that the traveller is bound, the second keeps it bound until this
    // thread has used its program. Both bindings thus overlap for certain.
    std::promise<void> bound, release;
    GLint boundThere = 0;
    std::thread holder([&] {
        // A current context belongs to a thread, so the sibling has to be made current here and
        // not by the creator.
        MVGLContext::setCurrentContext(sibling);
        traveller->bindAndExecute([&] {
            glGetIntegerv(GL_CURRENT_PROGRAM, &boundThere);
            bound.set_value();
            release.get_future().wait();
        });
        // A context can be current on one thread at a time. It is given up here so that the main
        // thread can take it over below.
        MVGLContext::setCurrentContext(nullptr);
    });
    bound.get_future().wait();
    // Meanwhile this context binds its own program.
    program->bindAndExecute([&] {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<unsigned>(current), original);
    });
    // Must come before the join, as the holder waits for it inside its bound block.
    release.set_value();
    holder.join();
    EXPECT_NE(static_cast<unsigned>(boundThere), original);
    // From its first binding in the sibling on, the traveller reports the copy's name and no
    // longer shares with the program it started from.
    EXPECT_EQ(static_cast<unsigned>(boundThere), traveller->name());
    EXPECT_FALSE(traveller->sharesLinkedProgramWith(*program));
    EXPECT_EQ(program->name(), original);
    // The copy keeps the attribute locations that vertex arrays were attached to, and the values.
    for (const std::string& attribute : program->attributes())
        EXPECT_EQ(traveller->attributeForName(attribute), program->attributeForName(attribute)) << attribute;
    // The copy was linked in the sibling, so the values are read with that context current.
    MVGLContext::setCurrentContext(sibling);
    EXPECT_EQ(traveller->objectForKeyedSubscript("amount").floatValue(), 3.0f);
    MVGLContext::setCurrentContext(context);
    // The value 3 belonged to the traveller alone; the program that once shared its GL object
    // still reads the untouched zero.
    EXPECT_EQ(program->objectForKeyedSubscript("amount").floatValue(), 0.0f);
}

}  // namespace

namespace {

// Programs kept past their sharegroup (a process-wide cache of programs, say) go away while a
// context of another group is current; the name they leave behind may be that of a living
// program of the current group, which must not be deleted.
TEST(MVProgramSharegroup, AProgramOfAGoneSharegroupDeletesNothingInTheCurrentOne) {
    auto first = makeContext(3);
    MVGLContext::setCurrentContext(first);
    auto orphan = MVProgram::programWithSources(kProgramVertex, kFragment);
    // The context is released from the thread before the last reference here is dropped, leaving
    // the orphan without a living context.
    MVGLContext::setCurrentContext(nullptr);
    first.reset();

    auto second = makeContext(3);
    MVGLContext::setCurrentContext(second);
    auto living = MVProgram::programWithSources(kProgramVertex, kFragment);
    // A precondition, not the point of the test: only when both names are equal could deleting the
    // orphan by its name hit the living program.
    ASSERT_EQ(living->name(), orphan->name()) << "the groups number their programs alike";
    orphan.reset();
    EXPECT_TRUE(glIsProgram(living->name()));
    // Goes before its context is released, so that this program, unlike the orphan, still has its
    // own group current.
    living.reset();
    MVGLContext::setCurrentContext(nullptr);
}

}  // namespace
