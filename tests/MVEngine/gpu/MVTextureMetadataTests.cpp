/*
 * Treats texture metadata as a model object and checks the forms it can be stored in. One sample
 * goes through the JSON adapter, through JSON text and through a property of another model, and
 * must come back equal. Damaged values are then put into these forms, and the readers must refuse
 * them with a message that tells what is wrong. No graphics context is needed, since the GL names
 * serve as plain numbers here.
 */
#include "MVEngine/gpu/MVTextureMetadata.h"

#include <gtest/gtest.h>

#include "MVEngine/gpu/MVGL.h"
#include "MVKit/MVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

// A model that holds texture metadata, as an archive entry would.
class StoredTexture : public pf::Model {
    PF_CLASS(StoredTexture, pf::Model)
public:
    // The two spellings name the accessors: the getter is path() and the setter is setPath(). The
    // property below works the same way.
    PF_PROPERTY(std::string, path, Path)
    PF_PROPERTY(std::shared_ptr<MVTextureMetadata>, metadata, Metadata)
};

// Filters, wrap, alpha flag and mipmap level all differ from those of a newly made texture, so a
// field that fell back to such a value on the way would show up.
std::shared_ptr<MVTextureMetadata> sample() {
    auto metadata = std::make_shared<MVTextureMetadata>();
    metadata->setSize({640, 480});
    metadata->setPixelFormat(MVGLPixelFormat(MVGLPixelFormatRG16Float));
    metadata->setMaxMipmapLevel(3);
    metadata->setUsingAlphaChannel(true);
    metadata->setMinFilterInterpolation(GL_LINEAR_MIPMAP_NEAREST);
    metadata->setMagFilterInterpolation(GL_NEAREST);
    metadata->setWrap(GL_MIRRORED_REPEAT);
    metadata->setGenerationID("4B0A");
    // These fractions are exact in binary and short in decimal, so the trip through text cannot
    // change them.
    metadata->setFillColor({0.25f, 0.5f, 1, 0});
    return metadata;
}

TEST(MVTextureMetadata, IsAModelWhoseJSONFormIsTheDictionaryForm) {
    auto metadata = sample();
    auto json = pf::JsonModelAdapter::jsonFromModel(*metadata);
    ASSERT_TRUE(json.ok()) << json.error().debugDescription();
    // The adapter and the class's own method must agree, so that either form can be read by the
    // other's reader.
    EXPECT_EQ(*json, metadata->dictionaryValue());
    EXPECT_EQ((*json)["size"], pf::Value("(640, 480)"));
    EXPECT_EQ((*json)["pixelFormat"], pf::Value("MVGLPixelFormatRG16Float"));
    EXPECT_EQ((*json)["fillColor"], pf::Value("(0.25, 0.5, 1, 0)"));
    EXPECT_EQ((*json)["wrap"], pf::Value(GL_MIRRORED_REPEAT));

    // Read back through the text form, it is the same value.
    auto text = pf::Json::write(*json);
    ASSERT_TRUE(text.ok());
    auto parsed = pf::Json::parse(*text);
    ASSERT_TRUE(parsed.ok());
    auto read = pf::JsonModelAdapter::modelFromJson<MVTextureMetadata>(*parsed);
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    EXPECT_TRUE((*read)->isEqual(*metadata));
    EXPECT_TRUE(metadata->copyAs<MVTextureMetadata>()->isEqual(*metadata));
    // The identifier takes part in equality: removing it from the original alone is enough to make
    // the two differ.
    metadata->setGenerationID(std::nullopt);
    EXPECT_FALSE((*read)->isEqual(*metadata));
}

TEST(MVTextureMetadata, NestedMetadataIsCheckedWhereverItIsRead) {
    auto stored = std::make_shared<StoredTexture>();
    stored->setPath("textures/a");
    stored->setMetadata(sample());
    auto json = pf::JsonModelAdapter::jsonFromModel(*stored);
    ASSERT_TRUE(json.ok()) << json.error().debugDescription();
    auto read = pf::JsonModelAdapter::modelFromJson<StoredTexture>(*json);
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    EXPECT_TRUE((*read)->metadata()->isEqual(*stored->metadata()));

    // Damage that every reader of outside data refuses, not only the archiver's.
    struct Case {
        // Limits follow from the 640 by 480 sample: 640 halves to 1 in nine steps, so a maximum
        // level of 10 is one too many.
        const char* key;
        pf::Value value;
        // A part of the message, which shows that the value was refused by the intended check.
        const char* expected;
    } cases[] = {{"maxMipmapLevel", 10, "mipmap levels"},
                 {"maxMipmapLevel", 1.5, "invalid number"},
                 {"wrap", -1, "invalid number"},
                 {"size", "(0, 0)", "has no size"},
                 {"pixelFormat", "MVGLPixelFormatBGRA8Unorm", "does not exist"},
                 {"pixelFormat", pf::Value::null(), "has no pixel format"}};
    for (const Case& c : cases) {
        // Each case starts from the undamaged JSON. The nested dictionary is taken out, changed in
        // one key and put back.
        pf::Value damaged = *json;
        pf::Value metadata = damaged["metadata"];
        metadata.mutableDictionary().set(c.key, c.value);
        damaged.mutableDictionary().set("metadata", metadata);
        auto refused = pf::JsonModelAdapter::modelFromJson<StoredTexture>(damaged);
        ASSERT_FALSE(refused.ok()) << c.key;
        EXPECT_NE(refused.error().debugDescription().find(c.expected), std::string::npos)
            << refused.error().debugDescription();
        // The same nested dictionary must also be refused when it is read directly, without the
        // model around it.
        EXPECT_FALSE(MVTextureMetadata::metadataWithDictionary(metadata).ok()) << c.key;
    }

    // A dictionary of field values, the model's other form, is checked the same way.
    pf::Dictionary values = stored->metadata()->pf::Model::dictionaryValue();
    // The qualified call above picks the base class's field values instead of the class's own
    // dictionary form. They must be accepted before one of them is damaged.
    EXPECT_TRUE(pf::Model::withDictionary<MVTextureMetadata>(values).ok());
    // Mipmap filters apply when a texture is shrunk, so this one is invalid for magnification even
    // though the sample has mipmap levels.
    values.set("magFilterInterpolation", pf::Value(GL_LINEAR_MIPMAP_LINEAR));
    auto refused = pf::Model::withDictionary<MVTextureMetadata>(values);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(mv_description(refused.error()),
              "Texture metadata has an invalid magnification filter " + std::to_string(GL_LINEAR_MIPMAP_LINEAR));
}

}  // namespace
