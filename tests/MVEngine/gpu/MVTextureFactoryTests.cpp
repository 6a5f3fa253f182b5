/*
 * Exercises the functions that create textures without the caller naming a storage class, and the
 * metadata that describes a texture. The class chosen depends on the pixel format, on what the
 * context supports and on whether mipmap levels are wanted; isKind tells the results apart.
 * Metadata is turned into a dictionary, read back and used to build new textures, and finally
 * damaged one key at a time to see it refused. Where a result depends on the GL version, the test
 * parameter decides what is expected.
 */
#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVTextureMetadata.h"
#include "MVKit/MVError.h"

using namespace gputest;

namespace {

class MVTextureFactoryTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVTextureFactoryTest);

// A null texture counts as neither kind, because the cast of a null pointer is null as well.
template <class Kind>
bool isKind(const std::shared_ptr<MVTexture>& texture) {
    return std::dynamic_pointer_cast<Kind>(texture) != nullptr;
}

TEST_P(MVTextureFactoryTest, TheKindFollowsFormatAndCapabilities) {
    MVGLPixelFormat half(MVGLPixelFormatRGBA16Float), bytes(MVGLPixelFormatRGBA8Unorm), floats(MVGLPixelFormatR32Float);
    EXPECT_TRUE(isKind<MVMMTexture>(MVTexture::textureWithSize({4, 4}, half, true)));
    EXPECT_TRUE(isKind<MVMMTexture>(MVTexture::textureWithSize({4, 4}, bytes, true)));
    // Float colour buffers exist only on OpenGL ES 3.
    EXPECT_EQ(isKind<MVMMTexture>(MVTexture::textureWithSize({4, 4}, floats, true)), GetParam() == 3);
    // An empty set stands for a context without extensions. Half-float textures then fall back to
    // GL storage, while the byte format does not depend on extensions and stays memory-mapped.
    context->setSupportedExtensions(std::set<std::string>{});
    EXPECT_TRUE(isKind<MVGLTexture>(MVTexture::textureWithSize({4, 4}, half, true)));
    EXPECT_TRUE(isKind<MVMMTexture>(MVTexture::textureWithSize({4, 4}, bytes, true)));
    context->setSupportedExtensions(std::nullopt);
    EXPECT_EQ(MVTexture::textureClass().name, "MVMMTexture");
    EXPECT_EQ(MVTexture::defaultTextureClass().name, "MVGLTexture");

    auto red = MVTexture::byteRedTextureWithSize({3, 5});
    EXPECT_TRUE(isKind<MVMMTexture>(red));
    EXPECT_EQ(red->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    EXPECT_EQ(red->size(), cv::Size2d(3, 5));
    EXPECT_TRUE(isKind<MVMMTexture>(MVTexture::byteRGBATextureWithSize({2, 2})));

    auto levels = MVGLTexture::makeWithMaxMipmapLevel({8, 8}, bytes, 2);
    // Size and format carry over but mipmap levels do not. With a single level the new texture can
    // be memory-mapped although its model is not.
    auto shaped = MVTexture::textureWithPropertiesOf(*levels);
    EXPECT_TRUE(isKind<MVMMTexture>(shaped));
    EXPECT_EQ(shaped->size(), cv::Size2d(8, 8));
    EXPECT_EQ(shaped->maxMipmapLevel(), 0);

    cv::Mat matrix = randomImage(CV_32FC1, {4, 2});
    auto fromMatrix = MVTexture::textureWithImage(matrix);
    EXPECT_EQ(fromMatrix->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR32Float));
    EXPECT_EQ(fromMatrix->size(), cv::Size2d(4, 2));
    // Reading back needs a format that can be rendered to, and for 32-bit floats that is expected
    // on OpenGL ES 3 alone. With another parameter just the format and the size are checked.
    if (GetParam() == 3) {
        EXPECT_TRUE(sameImages(fromMatrix->image(), matrix));
    }
    // There is no pixel format for three byte channels, so the matrix is refused and not widened
    // to four.
    EXPECT_THROW(MVTexture::textureWithImage(cv::Mat(2, 2, CV_8UC3)), MVInvalidArgumentException);
    // The list starts with the full size, and each further level has half the sides: 2 by 2, then
    // 1 by 1.
    std::vector<cv::Mat> images = {randomImage(CV_8UC4, {2, 2}), randomImage(CV_8UC4, {1, 1})};
    EXPECT_TRUE(isKind<MVGLTexture>(MVTexture::textureWithMipmapImages(images)));
    EXPECT_TRUE(isKind<MVGLTexture>(MVTexture::textureWithBaseLevelMipmapImage(images[0])));
}

TEST_P(MVTextureFactoryTest, MetadataRoundTripsThroughItsDictionary) {
    auto texture = MVTexture::textureWithSize({8, 8}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    pf::Value dictionary = texture->metadata()->dictionaryValue();
    EXPECT_EQ(dictionary["size"], pf::Value("(8, 8)"));
    EXPECT_EQ(dictionary["pixelFormat"], pf::Value("MVGLPixelFormatRGBA8Unorm"));
    EXPECT_EQ(dictionary["maxMipmapLevel"], pf::Value(0));
    // Filters and wrap are stored as the plain GL numbers, so these values are part of the stored
    // form and must stay stable.
    EXPECT_EQ(dictionary["minFilterInterpolation"], pf::Value(9729));
    EXPECT_EQ(dictionary["magFilterInterpolation"], pf::Value(9729));
    EXPECT_EQ(dictionary["wrap"], pf::Value(33071));
    EXPECT_EQ(dictionary["generationID"], pf::Value(texture->generationID()));
    // A texture without a fill colour still writes the key. The four NaN components are read back
    // as a null colour, as checked below.
    EXPECT_EQ(dictionary["fillColor"], pf::Value("(nan, nan, nan, nan)"));

    auto read = MVTextureMetadata::metadataWithDictionary(dictionary);
    // The result must hold a value before it is dereferenced below, so a failure has to end the
    // test here.
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    EXPECT_EQ((*read)->size(), cv::Size2d(8, 8));
    EXPECT_EQ((*read)->pixelFormat(), texture->pixelFormat());
    EXPECT_EQ((*read)->generationID(), texture->generationID());
    EXPECT_TRUE((*read)->fillColor().isNull());
    // Writing the read metadata again must give the same dictionary, which also covers the filters
    // and the wrap that are not compared one by one.
    EXPECT_EQ((*read)->dictionaryValue(), dictionary);

    // A texture from metadata has the properties but neither the identifier nor the fill colour.
    auto levels = *MVTextureMetadata::metadataWithDictionary(dictionary);
    // Asking for levels above 0 is what makes the factory choose GL storage for the rebuilt
    // texture. An 8 by 8 texture has room for them: levels 0 to 2 are 8, 4 and 2 wide.
    levels->setMaxMipmapLevel(2);
    levels->setFillColor({1, 0, 0, 1});
    auto rebuilt = MVTexture::textureWithMetadata(levels);
    EXPECT_TRUE(isKind<MVGLTexture>(rebuilt));
    EXPECT_EQ(rebuilt->maxMipmapLevel(), 2);
    // The identifier stands for contents, and metadata carries no pixels, so the rebuilt texture
    // must not pass for the original.
    EXPECT_NE(rebuilt->generationID(), texture->generationID());
    EXPECT_TRUE(rebuilt->fillColor().isNull());
    EXPECT_TRUE(isKind<MVMMTexture>(MVTexture::textureWithMetadata(*read)));

    // Repeat wrapping on a size that cannot repeat is not applied.
    auto oblong = *MVTextureMetadata::metadataWithDictionary(dictionary);
    oblong->setSize({6, 8});
    // The metadata accepts the setting as it is; it is dropped when the texture is built, because
    // 6 is not a power of two.
    oblong->setWrap(GL_REPEAT);
    EXPECT_EQ(MVTexture::textureWithMetadata(oblong)->wrap(), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
    // The format may also be written as a typed dictionary.
    pf::Value typed = dictionary;
    // The name also changes to another format, so a reader that fell back on the original string
    // would be noticed.
    typed.mutableDictionary().set("pixelFormat",
                                  pf::Dictionary{{"type", "MVGLPixelFormat"}, {"name", "MVGLPixelFormatR8Unorm"}});
    EXPECT_EQ(*(*MVTextureMetadata::metadataWithDictionary(typed))->pixelFormat(),
              MVGLPixelFormat(MVGLPixelFormatR8Unorm));
}

TEST(MVTextureMetadata, DamagedDictionariesAreErrors) {
    pf::Dictionary good{{"size", "(8, 8)"},
                        {"pixelFormat", "MVGLPixelFormatRGBA8Unorm"},
                        {"maxMipmapLevel", 0},
                        {"usingAlphaChannel", false},
                        {"minFilterInterpolation", 9729},
                        {"magFilterInterpolation", 9729},
                        {"wrap", 33071},
                        {"generationID", "X"},
                        {"fillColor", "(0, 0, 0, 1)"}};
    // The undamaged dictionary must be accepted first. Otherwise the cases below could be refused
    // for a fault they all share.
    ASSERT_TRUE(MVTextureMetadata::metadataWithDictionary(pf::Value(good)).ok());
    // Each case replaces one key. Some limits depend on the other keys: an 8 by 8 texture halves
    // to 1 by 1 at level 3, so a maximum level of 4 is one too many.
    struct Case {
        const char* key;
        pf::Value value;
    } cases[] = {
        {"size", "(-8, 8)"},
        {"size", "(100000, 8)"},
        {"size", "(1e30, 1e30)"},
        {"size", "(8.5, 8)"},
        {"size", "garbage"},
        {"size", 8},
        {"pixelFormat", "MVGLPixelFormatRGB8Unorm"},
        {"pixelFormat", pf::Value()},
        {"maxMipmapLevel", -1},
        {"maxMipmapLevel", 4},
        {"maxMipmapLevel", 1.5},
        {"minFilterInterpolation", 0},
        {"magFilterInterpolation", 0x2703},
        {"wrap", "repeat"},
        {"minFilterInterpolation", 0x2703},
        {"generationID", 5},
        {"fillColor", 3},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps the damage to one key at a time.
        pf::Dictionary damaged = good;
        // A nil value in the table stands for a missing key, so the key is removed and not set to
        // nil.
        if (c.value.isNil())
            damaged.remove(c.key);
        else
            damaged.set(c.key, c.value);
        auto read = MVTextureMetadata::metadataWithDictionary(pf::Value(damaged));
        EXPECT_FALSE(read.ok()) << c.key << " = " << c.value.description();
    }
    EXPECT_FALSE(MVTextureMetadata::metadataWithDictionary(pf::Value("not a dictionary")).ok());
    // With several keys missing, the error is about the size, so the size is judged before the
    // others.
    auto error = MVTextureMetadata::metadataWithDictionary(pf::Value(pf::Dictionary{}));
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(mv_description(error.error()), "Texture metadata has no size");
}

}  // namespace
