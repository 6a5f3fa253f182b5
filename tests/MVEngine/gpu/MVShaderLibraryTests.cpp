/*
 * Checks that library text is spliced into a shader below its leading directives and comments, and
 * that the mixer's source starts with the blend mode library it calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "MVEngine/gpu/MVShaderStorage.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"
#include "MVEngine/processors/masks/MVMixerFsh.h"

namespace {

TEST(MVShaderLibrary, GoesAfterTheLeadingDirectivesOnLinesOfItsOwn) {
    const std::string library = "float shared() { return 1.0; }";
    const struct {
        std::string source, expected;
    } cases[] = {
        {"precision highp float;\nvoid main() {}\n", library + "\nprecision highp float;\nvoid main() {}\n"},
        {"#version 300 es\n// why\n#extension GL_EXT_x : enable\n\nvoid main() {}\n",
         "#version 300 es\n// why\n#extension GL_EXT_x : enable\n" + library + "\n\nvoid main() {}\n"},
        {"#define ONE 1", "#define ONE 1\n" + library + "\n"},
    };
    // The last case has no newline after its directive: one must be added, or the library would
    // become part of the #define.
    for (const auto& c : cases) EXPECT_EQ(MVShaderStorage::sourceWithLibrary(c.source, library), c.expected);
}

TEST(MVShaderLibrary, AHolderWithALibraryCarriesItsText) {
    const std::string mixer = MVMixerFsh::source();
    // Offset 0 means nothing precedes the library, as in the first case above.
    EXPECT_EQ(mixer.find(MVBlendModeShaderLibrary::source()), 0u);
    EXPECT_NE(mixer.find("mvBlendOver(blendMode"), std::string::npos);
}

}  // namespace
