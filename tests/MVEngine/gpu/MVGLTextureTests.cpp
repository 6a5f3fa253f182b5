#include "MVEngine/gpu/MVGLTexture.h"

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLTexturePool.h"

using namespace gputest;

namespace {

class MVGLTextureTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGLTextureTest);

std::vector<cv::Mat> pyramid(std::vector<cv::Size> sizes, int type = CV_8UC4) {
    std::vector<cv::Mat> images;
    unsigned seed = 1;
    for (cv::Size size : sizes) images.push_back(randomImage(type, size, seed++));
    return images;
}

TEST_P(MVGLTextureTest, MipmapLevelsFromImages) {
    auto images = pyramid({{8, 8}, {4, 4}, {2, 2}, {1, 1}});
    auto texture = MVGLTexture::makeWithMipmapImages(images);
    EXPECT_EQ(texture->size(), cv::Size2d(8, 8));
    EXPECT_EQ(texture->maxMipmapLevel(), 3);
    for (unsigned level = 0; level <= 3; ++level) EXPECT_TRUE(sameImages(texture->imageAtLevel(level), images[level]));
    EXPECT_EQ(MVGLTexture::makeWithMipmapImages(pyramid({{8, 4}, {4, 2}, {2, 1}}))->maxMipmapLevel(), 2);

    // A copy copies every level.
    auto copy = texture->clone();
    EXPECT_EQ(copy->maxMipmapLevel(), 3);
    auto glCopy = std::dynamic_pointer_cast<MVGLTexture>(copy);
    ASSERT_NE(glCopy, nullptr);
    for (unsigned level = 0; level <= 3; ++level) EXPECT_TRUE(sameImages(glCopy->imageAtLevel(level), images[level]));
    std::string reason = reasonOf<MVInvalidArgumentException>([&] {
        texture->cloneTo(MVGLTexture::make({8, 8}, texture->pixelFormat(), true));
    });
    EXPECT_CONTAINS(reason, "Cloned texture must have the same number of mipmap levels");
    EXPECT_THROW(texture->imageAtLevel(4), MVInvalidArgumentException);

    struct Case {
        std::vector<cv::Mat> images;
        const char* message;
    } cases[] = {
        {{}, "Images vector must contain at least one image"},
        {pyramid({{6, 6}, {3, 3}}), "Base image must be a power of two"},
        {pyramid({{8, 8}, {4, 4}, {2, 3}}),
         "Given image at level 2 doesn't has a size of (2, 3), which is not adyadic downsampling from its parent of "
         "size (4, 4)"},
        {{randomImage(CV_8UC4, {4, 4}), randomImage(CV_8UC1, {2, 2})},
         "Image type for level 1 (0) doesn't match base level type (24)"},
    };
    for (const Case& c : cases)
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVGLTexture::makeWithMipmapImages(c.images); }),
                        c.message);
}

TEST_P(MVGLTextureTest, GeneratedAndAllocatedLevelsHaveTheSizesGLGivesThem) {
    cv::Mat base(64, 64, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    auto generated = MVGLTexture::makeWithBaseLevelMipmapImage(base);
    EXPECT_EQ(generated->maxMipmapLevel(), 6);
    for (unsigned level = 0; level <= 6; ++level) {
        cv::Mat image = generated->imageAtLevel(level);
        EXPECT_EQ(image.size(), cv::Size(64 >> level, 64 >> level));
        EXPECT_EQ(image.at<cv::Vec4b>(0, 0), cv::Vec4b(10, 20, 30, 255)) << "level " << level;
    }

    // Halves are rounded down, as GL sizes levels: 5 × 3 has levels 2 × 1 and 1 × 1.
    auto odd = MVGLTexture::makeWithMaxMipmapLevel({5, 3}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 2);
    EXPECT_EQ(MVGLTexture::levelSize({5, 3}, 1), cv::Size(2, 1));
    EXPECT_EQ(MVGLTexture::levelSize({5, 3}, 2), cv::Size(1, 1));
    odd->bindAndExecute([&] {
        for (int level = 0; level <= 2; ++level) {
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(cv::Size(width, height), MVGLTexture::levelSize({5, 3}, level));
        }
    });
    // The levels are complete, so every level is drawn into and read back.
    odd->clearWithColor({0, 1, 0, 1});
    for (unsigned level = 0; level <= 2; ++level)
        EXPECT_TRUE(sameImages(
            odd->imageAtLevel(level),
            cv::Mat(MVGLTexture::levelSize({5, 3}, static_cast<int>(level)), CV_8UC4, cv::Scalar(0, 255, 0, 255))));
    EXPECT_THROW(MVGLTexture::makeWithMaxMipmapLevel({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), -1),
                 MVInvalidArgumentException);
}

TEST_P(MVGLTextureTest, ReadingTypesFollowTheImplementation) {
    // One- and two-channel textures come back with their own channel count whatever is read.
    for (int type : {CV_8UC1, CV_8UC2, CV_16UC1, CV_16UC2}) {
        cv::Mat image = randomImage(type, {3, 3});
        auto texture = MVGLTexture::makeWithImage(image);
        EXPECT_TRUE(sameImages(texture->image(), image)) << type;
        // The reading type is the bound framebuffer's.
        int channels = 0;
        MVFboPool::currentPool()->fboWithTexture(texture)->bindAndExecute(
            [&] { channels = texture->matChannelsForReading(); });
        EXPECT_TRUE(channels == CV_MAT_CN(type) || channels == 4);
    }
}

TEST_P(MVGLTextureTest, CopiesOfMipmapsWithSidesThatAreNotPowersOfTwoCopyEveryLevel) {
    // Level sizes round down (10 × 6, 5 × 3, 2 × 1, 1 × 1), so no level is half the one before.
    auto texture = MVGLTexture::makeWithMaxMipmapLevel({10, 6}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 3);
    const MVVector4 colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (unsigned level = 0; level <= 3; ++level)
        MVFboPool::currentPool()->fboWithTexture(texture, level)->clearWithColor(colors[level]);
    auto copy = std::dynamic_pointer_cast<MVGLTexture>(texture->clone());
    ASSERT_NE(copy, nullptr);
    for (unsigned level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        cv::Mat original = texture->imageAtLevel(level);
        cv::Size size = MVGLTexture::levelSize({10, 6}, static_cast<int>(level));
        ASSERT_EQ(original.size(), size);
        const MVVector4& c = colors[level];
        cv::Mat expected(size, CV_8UC4, cv::Scalar(c.x * 255, c.y * 255, c.z * 255, c.w * 255));
        EXPECT_TRUE(sameImages(original, expected));
        EXPECT_TRUE(sameImages(copy->imageAtLevel(level), expected));
    }
}

// Work on a texture by its name alone, as another context of the group does it: storage for a
// texture made without any, a copy into it and a read of it, each leaving the context's bindings as
// they were (the framebuffers for drawing and for reading apart on OpenGL ES 3, where the reads use
// the reading one alone). A texture without storage cannot be read and says so. The storage is the
// texture's own once adopted: its pixels read as copied, and the pool keeps it when it goes.
TEST_P(MVGLTextureTest, TexturesWorkedOnByNameKeepTheContextsBindingsAndAdoptTheirStorage) {
    MVGLTexturePool::purge();
    const MVGLPixelFormat rgba(MVGLPixelFormatRGBA8Unorm);
    // Above the size the pool keeps.
    const cv::Size size(1024, 300);
    const cv::Mat image = randomImage(CV_8UC4, size, 7);
    auto source = MVGLTexture::makeWithImage(image);
    auto target = MVGLTexture::make(cv::Size2d(size), rgba, false);
    EXPECT_FALSE(target->hasCompleteStorage());

    const bool es3 = context->version() >= 3;
    GLuint framebuffers[2] = {0, 0}, bound = 0;
    glGenFramebuffers(2, framebuffers);
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    if (es3) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[0]);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    }
    auto expectBindingsKept = [&](const char* after) {
        GLint draw = 0, read = 0, texture = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(es3 ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        EXPECT_EQ(static_cast<GLuint>(draw), framebuffers[0]) << after;
        EXPECT_EQ(static_cast<GLuint>(read), framebuffers[es3 ? 1 : 0]) << after;
        EXPECT_EQ(static_cast<GLuint>(texture), bound) << after;
    };

    cv::Mat read;
    EXPECT_CONTAINS(reasonOf<MVGLException>([&] { MVGLTexture::readTextureNamed(target->name(), size, rgba, &read); }),
                    "cannot be read");
    expectBindingsKept("a failed read");
    MVGLTexture::allocateStorageOfTextureNamed(target->name(), size, rgba);
    expectBindingsKept("the allocation");
    MVGLTexture::copyTextureNamed(source->name(), target->name(), size);
    expectBindingsKept("the copy");
    MVGLTexture::readTextureNamed(target->name(), size, rgba, &read);
    expectBindingsKept("the read");
    EXPECT_TRUE(sameImages(read, image));

    target->adoptAllocatedStorage();
    EXPECT_TRUE(target->hasCompleteStorage());
    EXPECT_TRUE(sameImages(target->image(), image));
    const unsigned name = target->name();
    target.reset();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 1u);
    EXPECT_EQ(MVGLTexture::makeWithPooledStorage(cv::Size2d(size), rgba, 0, false)->name(), name);

    if (es3) glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &bound);
    MVGLTexturePool::purge();
}

// Uploads off the main thread larger than two bands go up band by band: the same texels as the
// image, for new storage, pooled storage and a part written into a texture that has pixels already
// (an odd width, so that rows are not padded).
TEST_P(MVGLTextureTest, LargeUploadsOffTheMainThreadGoUpInBandsWithEveryTexel) {
    MVGLTexturePool::purge();
    // 2.4 megapixels, and a part of 2.2: three bands of rows each.
    const cv::Size size(1501, 1600);
    const cv::Mat first = randomImage(CV_8UC4, size, 11), second = randomImage(CV_8UC4, size, 12);
    const cv::Rect part(37, 50, 1450, 1500);
    const cv::Mat patch = randomImage(CV_8UC4, part.size(), 13);
    std::shared_ptr<MVGLTexture> fresh, pooled;
    auto other = makeContext(GetParam(), context->sharegroup());
    onOtherThread([&] {
        MVGLContext::setCurrentContext(other);
        fresh = MVGLTexture::makeWithImage(first);
        // The first texture's storage, back in the pool, serves the second.
        MVGLTexture::makeWithImage(second).reset();
        pooled = MVGLTexture::makeWithImage(second);
        fresh->loadRect(cv::Rect2d(part), patch);
        glFinish();
        MVGLContext::setCurrentContext(nullptr);
    });
    cv::Mat expected = first.clone();
    patch.copyTo(expected(part));
    EXPECT_TRUE(sameImages(fresh->image(), expected));
    EXPECT_TRUE(sameImages(pooled->image(), second));
    fresh.reset();
    pooled.reset();
    MVGLTexturePool::purge();
}

}  // namespace
