/*
 * Checks how OpenGL failures become exceptions and how matrices and vectors travel inside
 * pf::Value boxes. The first test makes a real GL error and calls GL directly, so it runs on a GPU
 * fixture; the others are plain tests that pass in their codes, names and reasons. Expected texts
 * are compared whole, so a change in prefix, separator or order fails here.
 */
#include "MVEngine/gpu/MVGLException.h"

#include <cstring>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVKit/MVKitConfiguration.h"

using namespace gputest;

namespace {

class MVGLExceptionTest : public GPUTest3 {};

TEST_F(MVGLExceptionTest, CheckRaisesOnlyForPendingErrorsAndClearsTheFlag) {
    EXPECT_NO_THROW(MVGLCheck("nothing failed"));
    // The bad target records GL_INVALID_ENUM, which is 1280 in the reason expected below.
    glBindTexture(0x1234, 0);  // not a texture target
    try {
        MVGLCheck("Binding %s failed", "the texture");
        ADD_FAILURE() << "nothing was thrown";
    } catch (const MVGLException& e) {
        EXPECT_EQ(e.name(), kMVGLOpenGLRuntimeErrorException);
        EXPECT_EQ(e.reason(), "[OpenGL Error 1280] Binding the texture failed");
    }
    // glGetError clears what it returns, so this must come before any other GL call to show that
    // MVGLCheck used the error up.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NO_THROW(MVGLCheck("nothing failed since"));
}

TEST(MVGLException, ReasonsListEveryCodeInOrder) {
    std::string reason = reasonOf<MVGLException>([] {
        MVGLException::raiseWithGLErrors({1282, 1285}, "Framebuffer creation failed");
    });
    EXPECT_EQ(reason, "[OpenGL Error 1282, 1285] Framebuffer creation failed");
    reason = reasonOf<MVGLException>([] {
        // The percent sign sits in an argument and must come out as plain text, so the finished
        // message cannot serve as a format string again.
        MVGLException::raiseWithGLError(1282, "Failed attaching texture to framebuffer (texture: %s)", "<T: 100%>");
    });
    EXPECT_EQ(reason, "[OpenGL Error 1282] Failed attaching texture to framebuffer (texture: <T: 100%>)");
    try {
        // Raised without a GL code, the reason carries no bracketed prefix.
        MVGLException::raise(kMVGLFboCreationFailedException, "status %d", 7);
    } catch (const MVException& e) {
        EXPECT_EQ(e.name(), "Fbo Creation Failed Exception");
        EXPECT_EQ(e.reason(), "status 7");
    }
}

TEST(MVGLException, ErrorObjects) {
    MVGLException exception(kMVGLFboCreationFailedException, "the reason");
    pf::Error error = mv_errorWithMVGLException(exception);
    EXPECT_EQ(error.domain(), std::string(MVReverseDomainPrefix) + ".MVKit.MVGLExceptionErrorDomain");
    EXPECT_EQ(error.code(), 0);
    ASSERT_TRUE(error.userInfo().isDictionary());
    EXPECT_EQ(error.userInfo().size(), 2u);
    EXPECT_EQ(error.userInfo()["Exception Name"], pf::Value("Fbo Creation Failed Exception"));
    EXPECT_EQ(error.userInfo()["Exception Reason"], pf::Value("the reason"));
}

TEST(MVGLKitValues, BoxesComeBackBitIdentical) {
    glm::mat4 matrix;
    // Stepping to the next float fills the low mantissa bits, so a box that rounded its values
    // would fail the memcmp below.
    for (int i = 0; i < 16; ++i) matrix[i / 4][i % 4] = std::nextafter(static_cast<float>(i) / 3, 100.0f);
    pf::Value box = valueWithGLKMatrix4(matrix);
    EXPECT_EQ(box.structEncoding(), "(_GLKMatrix4={?=ffffffffffffffff}[16f])");
    glm::mat4 back = GLKMatrix4Value(box);
    EXPECT_EQ(std::memcmp(&matrix, &back, sizeof matrix), 0);

    EXPECT_EQ(GLKMatrix3Value(valueWithGLKMatrix3(glm::mat3(2.5f))), glm::mat3(2.5f));
    EXPECT_EQ(GLKMatrix2Value(valueWithGLKMatrix2(glm::mat2(1, 2, 3, 4))), glm::mat2(1, 2, 3, 4));
    EXPECT_EQ(GLKVector3Value(valueWithGLKVector3({1, 2, 3})), glm::vec3(1, 2, 3));
    EXPECT_EQ(valueWithGLKVector2({1, 2}).structEncoding(), "(_GLKVector2={?=ff}{?=ff}[2f])");
    // Not a box: zeros.
    EXPECT_EQ(GLKVector4Value(pf::Value(3)), glm::vec4(0));
}

}  // namespace
