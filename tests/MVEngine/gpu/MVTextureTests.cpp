/*
 * Holds the two texture classes to the same behaviour by running many of the checks over kKinds.
 * Pixels are loaded from matrices, read back, copied and cleared, and the results are compared
 * with images built on the CPU. The generation identifier and the recorded fill colour are
 * followed alongside, because they tell other code whether contents changed and whether they are
 * one colour. Sampling parameters and bindings are asked of GL itself, so a value that was stored
 * in the object but not passed on is noticed. Tests that take the current context away have to set
 * it again before they go on.
 */
#include "MVEngine/gpu/MVTexture.h"

#include <cmath>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"

using namespace gputest;

namespace {

// Byte formats count as renderable on any context, while 16-bit and 32-bit ones depend on what the
// context reports. A depth that is neither 8 nor 16 is treated as 32.
bool renderable(MVGLContext& context, MVGLPixelFormat format) {
    if (format.bitDepth() == MVGLPixelBitDepth8) return true;
    if (format.bitDepth() == MVGLPixelBitDepth16) return context.canRenderToHalfFloatTextures();
    return context.canRenderToFloatTextures();
}

// The pixels a texture of the format holds after a clear to the colour.
cv::Mat clearedImage(MVGLPixelFormat format, cv::Size size, MVVector4 color) {
    int type = format.matType();
    int channels = CV_MAT_CN(type);
    // The colour starts as four floats, whatever the format, and is narrowed to the format's
    // channels and depth afterwards.
    cv::Mat rgba(size, CV_32FC4, cv::Scalar(color.x, color.y, color.z, color.w));
    if (CV_MAT_DEPTH(type) == CV_8U) {
        cv::Mat bytes;
        // Conversion to bytes rounds to the nearest value, so 0.2, 0.4 and 0.6 become 51, 102 and
        // 153. The channels are reduced after that, on bytes.
        rgba.convertTo(bytes, CV_8UC4, 255.0);
        cv::Mat out;
        MVConvertMat(bytes, &out, type);
        return out;
    }
    cv::Mat floats;
    // For the other formats the channel count changes first, still in 32-bit floats. That already
    // is the answer for float textures; half-float ones need the second conversion below.
    MVConvertMat(rgba, &floats, CV_MAKETYPE(CV_32F, channels));
    if (CV_MAT_DEPTH(type) == CV_32F) return floats;
    cv::Mat halves;
    MVConvertMat(floats, &halves, type);
    return halves;
}

// Lets one test body create either class. The entries differ in name and maker, and the name must
// equal className(), since tests compare the two.
struct Kind {
    const char* name;
    // A lambda converts to this pointer type only when its return type matches exactly, which is
    // why the entries below spell out the base class pointer.
    std::shared_ptr<MVTexture> (*make)(cv::Size2d, MVGLPixelFormat);
};
const Kind kKinds[] = {
    {"MVGLTexture",
     [](cv::Size2d s, MVGLPixelFormat f) -> std::shared_ptr<MVTexture> { return MVGLTexture::make(s, f, true); }},
    {"MVMMTexture",
     [](cv::Size2d s, MVGLPixelFormat f) -> std::shared_ptr<MVTexture> { return MVMMTexture::make(s, f); }},
};

class MVTextureTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVTextureTest);

TEST_P(MVTextureTest, EveryPixelFormatIsFilledDrawnIntoReadBackAndCleared) {
    const cv::Size size(7, 5);
    for (const Kind& kind : kKinds) {
        for (const MVGLPixelFormat& format : MVGLPixelFormat::fields()) {
            SCOPED_TRACE(std::string(kind.name) + " " + MVGLPixelFormatName(format));
            // Asked for each format, since one context may render to bytes and half floats but not
            // to 32-bit floats.
            bool canRender = renderable(*context, format);
            // The factory never makes a memory-mapped texture the context cannot render to.
            if (!canRender && std::string(kind.name) == "MVMMTexture") continue;
            auto texture = kind.make(size, format);
            EXPECT_EQ(texture->className(), kind.name);
            cv::Mat image = randomImage(format.matType(), size);
            texture->load(image);
            if (!canRender) {
                // Stored, but neither drawn into nor read back on a device without float colour buffers.
                try {
                    // Reading back goes through a framebuffer, so a format that cannot be attached
                    // must fail here with the attachment error.
                    texture->image();
                    ADD_FAILURE() << "read back a texture that cannot be a render target";
                } catch (const MVGLException& e) {
                    EXPECT_EQ(e.name(), kMVGLFboInvalidAttachmentException);
                }
                // The remaining steps all draw or read back, so for such a format the test ends
                // with the load.
                continue;
            }
            EXPECT_TRUE(sameImages(texture->image(), image));

            // A GPU copy draws every texel unchanged and carries the identifier and the alpha flag,
            // which the archivers read to keep the alpha of a copy.
            texture->setUsingAlphaChannel(true);
            auto copy = texture->clone();
            EXPECT_EQ(copy->className(), kind.name);
            EXPECT_TRUE(sameImages(copy->image(), image));
            EXPECT_EQ(copy->generationID(), texture->generationID());
            EXPECT_TRUE(copy->usingAlphaChannel());
            // The flag is checked both ways; a clone that simply set it to true would pass the
            // first check.
            texture->setUsingAlphaChannel(false);
            EXPECT_FALSE(texture->clone()->usingAlphaChannel());

            // A rectangle is written and read alone.
            cv::Rect region(2, 1, 3, 2);
            // The patch has the size of the region and comes from another seed, so it can be told
            // from the pixels around it.
            cv::Mat patch = randomImage(format.matType(), region.size(), 11);
            std::string before = texture->generationID();
            texture->loadRect(region, patch);
            // A partial write changes the contents as well, so the identifier has to be renewed.
            EXPECT_NE(texture->generationID(), before);
            cv::Mat expected = image.clone();
            // Indexing a matrix with a rectangle gives a view, so this writes into the expected
            // image itself.
            patch.copyTo(expected(region));
            // The whole image is compared, which also shows that the pixels around the region were
            // left alone.
            EXPECT_TRUE(sameImages(texture->image(), expected));
            EXPECT_TRUE(sameImages(texture->imageWithRect(region), patch));

            // Normalised formats get components between 0 and 1 that fall on whole bytes. The
            // others get a negative value and one above 1, which must come back without clamping;
            // all are exact in half floats.
            MVVector4 color = format.dataType() == MVGLPixelDataTypeUnorm ? MVVector4{0.2f, 0.4f, 0.6f, 1}
                                                                          : MVVector4{0.25f, -0.5f, 3, 1};
            copy->clearWithColor(color);
            EXPECT_EQ(copy->fillColor(), color);
            // The clear goes to the copy, and its pixels are read back so that the recorded colour
            // is not the sole evidence.
            EXPECT_TRUE(sameImages(copy->image(), clearedImage(format, size, color)));
        }
    }
}

TEST_P(MVTextureTest, CreationChecksSizeAndFormat) {
    MVGLPixelFormat rgba(MVGLPixelFormatRGBA8Unorm);
    std::string reason = reasonOf<MVInvalidArgumentException>([&] { MVGLTexture::make({1.5, 2}, rgba, true); });
    EXPECT_CONTAINS(reason, "Given size (1.5, 2) is not integral");
    reason = reasonOf<MVInvalidArgumentException>([&] { MVMMTexture::make({0, 10}, rgba); });
    // The check is on both sides, so a zero width is enough to refuse the size although the height
    // is valid.
    EXPECT_CONTAINS(reason, "Given size (0, 10) has width or height which are <= 0");
    // A format is judged before the size.
    reason = reasonOf<MVInvalidArgumentException>([&] { MVGLTexture::make({1.5, 0}, MVGLPixelFormat(12), true); });
    EXPECT_CONTAINS(reason, "doesn't have a matching GL format");
    // With no context current, that is what the failure says, whatever the format and size.
    onOtherThread([&] {
        // A context is current for one thread at a time, so the new thread has none while the
        // fixture's own stays in place.
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(kind.name);
            for (MVGLPixelFormat format : {rgba, MVGLPixelFormat(MVGLPixelFormatRGBA16Float), MVGLPixelFormat(12)}) {
                std::string noContext = reasonOf<MVInternalInconsistencyException>([&] { kind.make({4, 4}, format); });
                EXPECT_CONTAINS(noContext, "Textures need a current context");
            }
            // Size and format errors must not hide the missing context, so it has to be checked
            // before either of them.
            std::string noContext = reasonOf<MVInternalInconsistencyException>([&] { kind.make({1.5, 0}, rgba); });
            EXPECT_CONTAINS(noContext, "Textures need a current context");
        }
        std::string noContext = reasonOf<MVInternalInconsistencyException>([&] { MVGLTexture::make({4, 4}, rgba, true); });
        EXPECT_CONTAINS(noContext, "Textures need a current context");
    });

    auto texture = MVGLTexture::make({4, 2}, rgba, true);
    auto other = MVGLTexture::make({4, 2}, rgba, true);
    // Nothing has been cleared yet, so no colour may be claimed for the contents.
    EXPECT_TRUE(texture->fillColor().isNull());
    EXPECT_EQ(texture->generationID().size(), 36u);
    // Two textures with the same properties must still be told apart by their identifiers.
    EXPECT_NE(texture->generationID(), other->generationID());
    EXPECT_EQ(texture->minFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(texture->magFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(texture->wrap(), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(texture->maxMipmapLevel(), 0);
    EXPECT_FALSE(texture->usingAlphaChannel());
    EXPECT_TRUE(texture->bindStateStack().empty());
    EXPECT_CONTAINS(texture->description(), "size: {4, 2}, pixelFormat: MVGLPixelFormatRGBA8Unorm, generation ID: " +
                                                texture->generationID() + ">");
}

TEST_P(MVTextureTest, SamplingParametersReachGL) {
    // Both sides are powers of two although they differ, and that is all that repeating asks for.
    // The 100 wide texture below fails the condition.
    auto square = MVGLTexture::make({128, 64}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    auto oblong = MVMMTexture::make({100, 64}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    // GL answers for the texture bound on the active unit, so the query runs inside the texture's
    // own binding bracket.
    auto parameter = [](MVTexture& texture, GLenum name) {
        GLint value = 0;
        texture.bindAndExecute([&] { glGetTexParameteriv(GL_TEXTURE_2D, name, &value); });
        return static_cast<unsigned>(value);
    };
    square->setWrap(GL_REPEAT);
    EXPECT_EQ(square->wrap(), static_cast<unsigned>(GL_REPEAT));
    EXPECT_EQ(parameter(*square, GL_TEXTURE_WRAP_S), static_cast<unsigned>(GL_REPEAT));
    EXPECT_EQ(parameter(*square, GL_TEXTURE_WRAP_T), static_cast<unsigned>(GL_REPEAT));
    // Repeating needs power-of-two sides; the request is logged and ignored.
    oblong->setWrap(GL_REPEAT);
    EXPECT_EQ(oblong->wrap(), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(parameter(*oblong, GL_TEXTURE_WRAP_S), static_cast<unsigned>(GL_CLAMP_TO_EDGE));

    std::string reason =
        reasonOf<MVInternalInconsistencyException>([&] { square->setMinFilterInterpolation(GL_LINEAR_MIPMAP_LINEAR); });
    // A texture with a single level has no further levels to choose from, so the setter throws and
    // leaves the linear filter in place. The checks at the end of the test rely on that.
    EXPECT_CONTAINS(reason, "Min filter interpolation for mipmaps is valid for mipmap textures only");
    reason =
        reasonOf<MVInternalInconsistencyException>([&] { square->setMagFilterInterpolation(GL_LINEAR_MIPMAP_LINEAR); });
    EXPECT_CONTAINS(reason, "Mag filter interpolation must be nearest or linear only");
    auto mipmapped = MVGLTexture::makeWithMaxMipmapLevel({64, 64}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 3);
    mipmapped->setMinFilterInterpolation(GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(*mipmapped, GL_TEXTURE_MIN_FILTER), static_cast<unsigned>(GL_LINEAR_MIPMAP_LINEAR));
    // GL has to be told the last level. A full chain for 64 by 64 goes down to level 6, and
    // without this limit the texture would count as incomplete when a mipmap filter is used.
    EXPECT_EQ(parameter(*mipmapped, GL_TEXTURE_MAX_LEVEL), 3u);

    // Clamping is set first so that the repeat set inside the block is a real change, and the
    // restored value can be told from it.
    square->setWrap(GL_CLAMP_TO_EDGE);
    square->executeAndPreserveParameters([&] {
        square->setMinFilterInterpolation(MVTextureInterpolationNearest);
        square->setMagFilterInterpolation(MVTextureInterpolationNearest);
        square->setWrap(GL_REPEAT);
        // The changes reach GL while the block runs; they are not just held back and dropped.
        EXPECT_EQ(parameter(*square, GL_TEXTURE_MAG_FILTER), static_cast<unsigned>(GL_NEAREST));
    });
    // Both the stored value and GL's own must be back. If they parted, a later setter could
    // wrongly skip its GL call.
    EXPECT_EQ(square->minFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(parameter(*square, GL_TEXTURE_MAG_FILTER), static_cast<unsigned>(GL_LINEAR));
    EXPECT_EQ(parameter(*square, GL_TEXTURE_WRAP_T), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
}

TEST_P(MVTextureTest, BindRecordsRestoreTheUnitsBinding) {
    MVGLPixelFormat rgba(MVGLPixelFormatRGBA8Unorm);
    auto t = MVGLTexture::make({2, 2}, rgba, true);
    auto u = MVMMTexture::make({2, 2}, rgba);
    // Puts the active unit back after looking, because the active unit is part of what this test
    // checks.
    auto boundOn = [](GLenum unit) {
        GLint active = 0, bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(static_cast<GLenum>(active));
        return static_cast<GLuint>(bound);
    };
    glActiveTexture(GL_TEXTURE0);
    // Bound directly through GL, not through the texture object, so the bind that follows must
    // find out from GL what was there before.
    glBindTexture(GL_TEXTURE_2D, t->name());
    u->bind();
    u->bind();  // a second bind on the unit records nothing
    // The size has to be certain before front() is called, since that is undefined on an empty
    // stack.
    ASSERT_EQ(u->bindStateStack().size(), 1u);
    EXPECT_EQ(u->bindStateStack().front().boundTextureUnit, GL_TEXTURE0);
    EXPECT_EQ(u->bindStateStack().front().previousTexture, static_cast<int>(t->name()));
    // Binding on another unit records that unit too.
    glActiveTexture(GL_TEXTURE3);
    u->bind();
    EXPECT_EQ(u->bindStateStack().size(), 2u);
    // Records are undone latest first: unit 3 goes back to having nothing bound, and the next call
    // restores the first texture on unit 0.
    u->unbind();
    EXPECT_EQ(boundOn(GL_TEXTURE3), 0u);
    u->unbind();
    EXPECT_EQ(boundOn(GL_TEXTURE0), t->name());
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);  // the recorded unit stays active
    u->unbind();                     // nothing left to undo
    EXPECT_EQ(boundOn(GL_TEXTURE0), t->name());

    // Nested brackets on one unit bind once and restore once.
    u->bindAndExecute([&] {
        // The inner bracket must leave the binding to the outer one. If it restored on its way
        // out, the check that follows would find the other texture bound.
        u->bindAndExecute([&] { EXPECT_EQ(boundOn(GL_TEXTURE0), u->name()); });
        EXPECT_EQ(boundOn(GL_TEXTURE0), u->name());
    });
    EXPECT_EQ(boundOn(GL_TEXTURE0), t->name());
    // An entry left behind would make a later unbind restore a binding that is out of date.
    EXPECT_TRUE(u->bindStateStack().empty());
    EXPECT_THROW(u->bindAndExecute(nullptr), MVInvalidArgumentException);
}

TEST_P(MVTextureTest, GenerationIdentifiersAndFillColours) {
    auto texture = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
    std::string first = texture->generationID();
    texture->performWithoutUpdatingGenerationID([&] {
        // The inner bracket ends before the outer one does, and ending it must not release the
        // lock. The draw that follows would otherwise renew the identifier.
        texture->performWithoutUpdatingGenerationID([&] { fbo->bindAndDraw([] {}); });
        EXPECT_TRUE(texture->isGenerationIDLocked());
        fbo->bindAndDraw([] {});
        // While the lock holds, even a direct request to set the identifier has no effect.
        texture->setGenerationID("ignored while locked");
    });
    EXPECT_EQ(texture->generationID(), first);
    EXPECT_FALSE(texture->isGenerationIDLocked());
    // An empty draw counts as a write: the texture cannot know what the callback did, so the
    // identifier is renewed anyway.
    fbo->bindAndDraw([] {});
    EXPECT_NE(texture->generationID(), first);

    // A clear records its colour; any other write forgets it.
    texture->clearWithColor({0, 0, 1, 1});
    EXPECT_EQ(texture->fillColor(), (MVVector4{0, 0, 1, 1}));
    // Taken after the clear, so that the change checked below is due to the following draw alone.
    std::string cleared = texture->generationID();
    fbo->bindAndDraw([] {});
    EXPECT_TRUE(texture->fillColor().isNull());
    EXPECT_NE(texture->generationID(), cleared);

    // With mipmap levels every level is cleared and the colour is not recorded.
    auto mipmapped = MVGLTexture::makeWithMaxMipmapLevel({8, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 2);
    mipmapped->clearWithColor({1, 0, 0, 1});
    EXPECT_TRUE(mipmapped->fillColor().isNull());
    // Each level has half the sides of the one before, here 8 by 4, 4 by 2 and 2 by 1. Reading
    // them one by one shows that the clear did not stop at level 0.
    for (unsigned level = 0; level <= 2; ++level)
        EXPECT_TRUE(sameImages(
            mipmapped->imageAtLevel(level),
            cv::Mat(MVGLTexture::levelSize({8, 4}, static_cast<int>(level)), CV_8UC4, cv::Scalar(255, 0, 0, 255))))
            << "level " << level;
}

TEST_P(MVTextureTest, TransfersCheckTheirArguments) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto texture = kind.make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        // The rectangle spans columns 2 to 4, but the last column of the texture is 3.
        std::string reason = reasonOf<MVInvalidArgumentException>([&] { texture->imageWithRect({2, 2, 3, 1}); });
        EXPECT_CONTAINS(reason, "Rect for retrieving matrix from texture is out of bounds: (2, 2, 3, 1)");
        reason = reasonOf<MVInvalidArgumentException>([&] {
            texture->loadRect({-1, 0, 2, 2}, cv::Mat(2, 2, CV_8UC4));
        });
        EXPECT_CONTAINS(reason, "Rect for retrieving image from texture is out of bounds: (-1, 0, 2, 2)");
        // cv::Mat takes rows before columns while sizes print the width first, so a matrix of 3
        // rows and 2 columns is reported as (2, 3).
        reason = reasonOf<MVInvalidArgumentException>([&] { texture->loadRect({0, 0, 2, 2}, cv::Mat(3, 2, CV_8UC4)); });
        EXPECT_CONTAINS(reason, "Trying to load to rect with size (2, 2) from a Mat with different size: (2, 3)");
        reason = reasonOf<MVInvalidArgumentException>([&] { texture->loadRect({0, 0, 2, 2}, cv::Mat(2, 2, CV_8UC1)); });
        // The numbers are OpenCV's type codes: 0 is CV_8UC1, as given, and 24 is CV_8UC4, as this
        // texture needs.
        EXPECT_CONTAINS(reason, "Given image has different type than the type derived for this texture (0 vs. 24)");
        // Two of four columns leave a gap of 8 bytes between the rows of the view. Its size and
        // type are right, so the refusal can only be due to the gap.
        cv::Mat wide(2, 4, CV_8UC4);
        reason = reasonOf<MVInvalidArgumentException>([&] {
            texture->loadRect({0, 0, 2, 2}, wide(cv::Rect(1, 0, 2, 2)));
        });
        EXPECT_CONTAINS(reason, "Given image matrix must be continuous");
        auto small = kind.make({2, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        reason = reasonOf<MVInvalidArgumentException>([&] { texture->cloneTo(small); });
        EXPECT_CONTAINS(reason, "Cloned texture size must be equal to this texture size");
    }
}

TEST_P(MVTextureTest, ClonesOfAOneColourTextureAreClears) {
    auto source = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    source->clearWithColor({0, 1, 0, 1});
    auto target = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    // Source and target are of different classes, so the copy must not depend on how either one
    // stores its pixels.
    source->cloneTo(target);
    // An ordinary draw would leave the target without a fill colour, so the recorded colour shows
    // that it was cleared instead.
    EXPECT_EQ(target->fillColor(), (MVVector4{0, 1, 0, 1}));
    EXPECT_EQ(target->generationID(), source->generationID());
    EXPECT_TRUE(sameImages(target->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(0, 255, 0, 255))));
}

TEST_P(MVTextureTest, AScissoredClearIsAWriteOfTheScissoredPixelsOnly) {
    cv::Mat green(4, 4, CV_8UC4, cv::Scalar(0, 255, 0, 255));
    cv::Mat expected = green.clone();
    // The scissor box at the GL origin covers the first two rows of the matrix, because row 0 of a
    // texture is row 0 of its image.
    expected(cv::Rect(0, 0, 2, 2)).setTo(cv::Scalar(255, 0, 0, 255));
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto texture = kind.make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        // Blue appears nowhere in the expected image. It would show up if the scissored clear
        // dropped the pixels the CPU writes next.
        texture->clearWithColor({0, 0, 1, 1});
        // Written by the CPU after the clear, and not yet uploaded for the memory-mapped kind.
        texture->mappedImageForWriting([&](cv::Mat* image, bool) { green.copyTo(*image); });
        auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
        fbo->bindAndDraw([&] {
            context->setScissorTestEnabled(true);
            context->setScissorBox({0, 0, 2, 2});
            fbo->clearWithColor({1, 0, 0, 1});
        });
        // Three quarters of the pixels are still green, so no single colour describes the texture,
        // and a recorded red would make later copies wrong.
        EXPECT_TRUE(texture->fillColor().isNull());
        // The draw bracket has to undo the scissor setting made inside it, or later draws would be
        // cut to the same box.
        EXPECT_FALSE(context->scissorTestEnabled());
        EXPECT_TRUE(sameImages(texture->image(), expected));
        // A copy (the archiver's path too) holds the pixels, not one colour.
        EXPECT_TRUE(sameImages(texture->clone()->image(), expected));
    }
}

TEST_P(MVTextureTest, OperationsWithoutAContextFailTheKitsAssertion) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto texture = kind.make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        auto target = kind.make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        texture->clearWithColor({0, 0, 1, 1});
        // A GPU write, so that reading needs the GPU and a copy is not a clear.
        MVFboPool::currentPool()->fboWithTexture(texture)->bindAndDraw([&] { context->clearWithColor({1, 0, 0, 1}); });
        // The textures were created while the context was current, so the failures below come from
        // the operations and not from creation.
        MVGLContext::setCurrentContext(nullptr);
        EXPECT_THROW(texture->image(), MVException);
        EXPECT_THROW(texture->imageWithRect({1, 1, 1, 1}), MVException);
        EXPECT_THROW(texture->pixelValue({0, 0}), MVException);
        EXPECT_THROW(texture->clone(), MVException);
        EXPECT_THROW(texture->cloneTo(target), MVException);
        EXPECT_THROW(texture->clearWithColor({0, 0, 0, 0}), MVException);
        // Must come before the end of the loop body, so that the textures are destroyed, and the
        // next ones created, with the context current.
        MVGLContext::setCurrentContext(context);
    }
    // Reading a single level is tried apart from the loop, since the makers in the table take no
    // number of levels.
    auto mipmapped = MVGLTexture::makeWithMaxMipmapLevel({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 2);
    MVGLContext::setCurrentContext(nullptr);
    EXPECT_THROW(mipmapped->imageAtLevel(1), MVException);
    MVGLContext::setCurrentContext(context);
}

TEST_P(MVTextureTest, PixelValuesMirrorLocationsIntoTheTexture) {
    cv::Mat image(3, 4, CV_8UC4);
    // Red tells the column and green the row, so the value read reveals which pixel was chosen:
    // 100 in red is column 2, and 100 in green is row 1.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.at<cv::Vec4b>(y, x) = cv::Vec4b(x * 50, y * 100, 51, 255);
    std::string reason;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto texture = kind.make({4, 3}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        texture->load(image);
        // Fractions are cut off and not rounded: (2.7, 1.2) lies in column 2, row 1, whereas
        // rounding would give column 3.
        EXPECT_EQ(texture->pixelValue({2.7, 1.2}), (MVVector4{100 / 255.0f, 100 / 255.0f, 0.2f, 1}));
        // The right edge reads the last column; outside locations are mirrored.
        EXPECT_EQ(texture->pixelValue({4, 0}).x, 150 / 255.0f);
        // Mirrored at the left edge, -1.5 becomes 1.5 and falls in column 1, whose red is 50.
        EXPECT_EQ(texture->pixelValue({-1.5, 0}).x, 50 / 255.0f);
        // The texture is 3 high, so 4.5 is mirrored at that edge to 6 - 4.5 = 1.5, which is row 1
        // with green 100.
        EXPECT_EQ(texture->pixelValue({0, 4.5}).y, 100 / 255.0f);
        std::vector<MVVector4> values = texture->pixelValues({{0, 0}, {3.5, 2.5}});
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[1], (MVVector4{150 / 255.0f, 200 / 255.0f, 0.2f, 1}));
        EXPECT_TRUE(texture->pixelValues({}).empty());
        // 1e300 is a finite double but too large for a float, so it is refused together with NaN
        // and the infinities.
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
            reason = reasonOf<MVInvalidArgumentException>([&] { texture->pixelValue({bad, 0}); });
            EXPECT_CONTAINS(reason, "is not a finite position");
            // The bad coordinate is in the second location and in y, so checking just the first
            // location or just x would not be enough.
            reason = reasonOf<MVInvalidArgumentException>([&] { texture->pixelValues({{0, 0}, {1, bad}}); });
            EXPECT_CONTAINS(reason, "is not a finite position");
        }
    }
    auto red = MVMMTexture::make({2, 2}, MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    red->load(cv::Mat(2, 2, CV_8UC1, cv::Scalar(255)));
    // Channels the format lacks read as 0, and that includes alpha, so a one-channel pixel does
    // not come back as opaque.
    EXPECT_EQ(red->pixelValue({1, 1}), (MVVector4{1, 0, 0, 0}));
    auto twoChannel = MVMMTexture::make({2, 2}, MVGLPixelFormat(MVGLPixelFormatRG8Unorm));
    reason = reasonOf<MVInvalidArgumentException>([&] { twoChannel->pixelValues({{0, 0}}); });
    // 8 is OpenCV's code for CV_8UC2: pixel values are read from one-channel byte textures but not
    // from two-channel ones.
    EXPECT_CONTAINS(reason, "Unsupported matrix type: 8");
}

}  // namespace
