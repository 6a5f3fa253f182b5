/*
 * Checks the pixel format tables against one hand-written row per format, then the lookups that
 * find nothing. Each row is followed from the enum value to its descriptor, mat type,
 * four-character code and GL enums, and back again where the reverse lookup is unique. Failed
 * reverse lookups throw, while most getters on an unknown format or version return a sentinel, and
 * the tests keep the two apart.
 */
#include "MVEngine/gpu/MVGLPixelFormat.h"

#include <opencv2/core.hpp>
#include <set>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVGL.h"

using namespace gputest;

namespace {

// Expected results for one format. The es2 and es3 columns hold format, data type and internal
// format for context versions 2 and 3. They are separate because half floats have another type
// enum in each version (0x8D61 and 0x140B), and version 2 repeats the unsized format as the
// internal one.
struct Row {
    std::uint64_t value;
    const char* name;
    MVGLPixelDescriptor descriptor;
    int matType;
    const char* fourCC;
    unsigned es2Format, es2Type, es2Internal, es3Format, es3Type, es3Internal;
};

// 16-bit float formats are paired with unsigned 16-bit mats, so the mat type gives the size and
// channel count of a pixel but not that its data is float.
const Row kRows[] = {
    {0,
     "MVGLPixelFormatR8Unorm",
     {MVGLPixelComponentsR, MVGLPixelBitDepth8, MVGLPixelDataTypeUnorm},
     CV_8UC1,
     "L008",
     0x1903,
     0x1401,
     0x1903,
     0x1903,
     0x1401,
     0x8229},
    {1,
     "MVGLPixelFormatR16Float",
     {MVGLPixelComponentsR, MVGLPixelBitDepth16, MVGLPixelDataTypeFloat},
     CV_16UC1,
     "L00h",
     0x1903,
     0x8D61,
     0x1903,
     0x1903,
     0x140B,
     0x822D},
    {2,
     "MVGLPixelFormatR32Float",
     {MVGLPixelComponentsR, MVGLPixelBitDepth32, MVGLPixelDataTypeFloat},
     CV_32FC1,
     "L00f",
     0x1903,
     0x1406,
     0x1903,
     0x1903,
     0x1406,
     0x822E},
    {3,
     "MVGLPixelFormatRG8Unorm",
     {MVGLPixelComponentsRG, MVGLPixelBitDepth8, MVGLPixelDataTypeUnorm},
     CV_8UC2,
     "2C08",
     0x8227,
     0x1401,
     0x8227,
     0x8227,
     0x1401,
     0x822B},
    {4,
     "MVGLPixelFormatRG16Float",
     {MVGLPixelComponentsRG, MVGLPixelBitDepth16, MVGLPixelDataTypeFloat},
     CV_16UC2,
     "2C0h",
     0x8227,
     0x8D61,
     0x8227,
     0x8227,
     0x140B,
     0x822F},
    {5,
     "MVGLPixelFormatRG32Float",
     {MVGLPixelComponentsRG, MVGLPixelBitDepth32, MVGLPixelDataTypeFloat},
     CV_32FC2,
     "2C0f",
     0x8227,
     0x1406,
     0x8227,
     0x8227,
     0x1406,
     0x8230},
    {6,
     "MVGLPixelFormatRGBA8Unorm",
     {MVGLPixelComponentsRGBA, MVGLPixelBitDepth8, MVGLPixelDataTypeUnorm},
     CV_8UC4,
     "BGRA",
     0x1908,
     0x1401,
     0x1908,
     0x1908,
     0x1401,
     0x8058},
    {7,
     "MVGLPixelFormatRGBA16Float",
     {MVGLPixelComponentsRGBA, MVGLPixelBitDepth16, MVGLPixelDataTypeFloat},
     CV_16UC4,
     "RGhA",
     0x1908,
     0x8D61,
     0x1908,
     0x1908,
     0x140B,
     0x881A},
    {8,
     "MVGLPixelFormatRGBA32Float",
     {MVGLPixelComponentsRGBA, MVGLPixelBitDepth32, MVGLPixelDataTypeFloat},
     CV_32FC4,
     "RGfA",
     0x1908,
     0x1406,
     0x1908,
     0x1908,
     0x1406,
     0x8814},
};

// Packs the first four characters into an integer, first character highest: "L008" gives
// 0x4C303038. The text must have at least four characters, and each is widened before its shift so
// that no bits are lost.
std::uint32_t code(const char* text) {
    return (static_cast<std::uint32_t>(text[0]) << 24) | (static_cast<std::uint32_t>(text[1]) << 16) |
           (static_cast<std::uint32_t>(text[2]) << 8) | static_cast<std::uint32_t>(text[3]);
}

TEST(MVGLPixelFormat, TablesOfTheNineFormats) {
    ASSERT_EQ(MVGLPixelFormat::fieldNames().size(), 9u);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        MVGLPixelFormat format(row.value);
        EXPECT_EQ(format.name(), row.name);
        EXPECT_EQ(format.descriptor(), row.descriptor);
        EXPECT_EQ(format.matType(), row.matType);
        // The way back from a mat type works only while no two formats share one; the set at the
        // end of this test checks that.
        EXPECT_EQ(MVGLPixelFormat::withMatType(row.matType), format);
        EXPECT_EQ(format.cvPixelFormatType(), code(row.fourCC));
        // For example, CV_16UC4 has four channels of two bytes, so 8 bytes per pixel.
        EXPECT_EQ(format.bytesPerPixel(), static_cast<std::size_t>(CV_ELEM_SIZE(row.matType)));
        EXPECT_EQ(format.formatForVersion(2), row.es2Format);
        EXPECT_EQ(format.precisionForVersion(2), row.es2Type);
        EXPECT_EQ(format.textureInternalFormatForVersion(2), row.es2Internal);
        EXPECT_EQ(format.formatForVersion(3), row.es3Format);
        EXPECT_EQ(format.precisionForVersion(3), row.es3Type);
        EXPECT_EQ(format.textureInternalFormatForVersion(3), row.es3Internal);
        // Checked for version 3 alone, where each row has its own internal format. In version 2
        // the three R formats share 0x1903, so the way back is ambiguous.
        EXPECT_EQ(MVGLPixelFormat::withTextureInternalFormat(row.es3Internal, 3), format);
        for (unsigned version : {0u, 1u, 4u}) {
            EXPECT_EQ(format.formatForVersion(version), MVGLInvalidEnum);
            EXPECT_EQ(format.precisionForVersion(version), MVGLInvalidEnum);
            EXPECT_EQ(format.textureInternalFormatForVersion(version), MVGLInvalidEnum);
            EXPECT_EQ(format.renderbufferInternalFormatForVersion(version), MVGLInvalidEnum);
        }
        // Of the nine formats only RGBA8 has a renderbuffer format, the same in both versions.
        bool renderbuffer = row.value == MVGLPixelFormatRGBA8Unorm;
        EXPECT_EQ(format.renderbufferInternalFormatForVersion(3), renderbuffer ? 0x8058u : MVGLInvalidEnum);
        EXPECT_EQ(format.renderbufferInternalFormatForVersion(2), renderbuffer ? 0x8058u : MVGLInvalidEnum);
        // Boxing through the enumeration pattern.
        EXPECT_EQ(MVGLPixelFormatValue(valueWithMVGLPixelFormat(row.value)), row.value);
    }
    std::vector<int> types = MVGLPixelFormat::supportedMatTypes();
    // Duplicates collapse in the set, so a size of 9 means nine distinct types.
    EXPECT_EQ(std::set<int>(types.begin(), types.end()).size(), 9u);
}

TEST(MVGLPixelFormat, LookupsWithoutAnEntry) {
    // CV_8UC3 is depth 0 plus (3 - 1) << 3, the 16 in the message.
    std::string reason = reasonOf<MVInvalidArgumentException>([] { MVGLPixelFormat::withMatType(CV_8UC3); });
    EXPECT_CONTAINS(reason, "Given mat type 16 doesn't have a matching internal format");
    // 0x822D (33325) is the R16Float internal format of version 3, so asking with version 2 must
    // fail.
    reason = reasonOf<MVInvalidArgumentException>([] { MVGLPixelFormat::withTextureInternalFormat(0x822D, 2); });
    EXPECT_CONTAINS(reason, "No pixel format was found for the texture internal format 33325, version 2");
    // On OpenGL ES 2 the unsized format names the 8-bit format.
    EXPECT_EQ(MVGLPixelFormat::withTextureInternalFormat(0x1903, 2), MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    EXPECT_EQ(MVGLPixelFormat::withRenderbufferInternalFormat(0x8058, 2), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    // 0x822B (33323) is valid as the RG8 texture format, but renderbuffers are looked up
    // separately.
    reason = reasonOf<MVInvalidArgumentException>([] { MVGLPixelFormat::withRenderbufferInternalFormat(0x822B, 3); });
    EXPECT_CONTAINS(reason, "No pixel format was found for the renderbuffer internal format 33323, version 3");

    // One past the last value, 8. Constructing it is accepted; only the descriptor throws, and the
    // other getters checked here return their sentinels.
    MVGLPixelFormat outside(9);
    EXPECT_THROW(outside.descriptor(), MVInternalInconsistencyException);
    EXPECT_EQ(outside.matType(), INT_MAX);
    EXPECT_EQ(outside.cvPixelFormatType(), 0x3F3F3F3Fu);
    EXPECT_EQ(outside.formatForVersion(3), MVGLInvalidEnum);
    EXPECT_EQ(outside.textureInternalFormatForVersion(3), MVGLInvalidEnum);
    EXPECT_THROW(MVGLPixelFormatValue(pf::Value(1.5f)), MVInternalInconsistencyException);
    EXPECT_THROW(MVGLPixelFormat::enumWithName("MVGLPixelFormatRGB8Unorm"), MVInvalidArgumentException);
}

}  // namespace
