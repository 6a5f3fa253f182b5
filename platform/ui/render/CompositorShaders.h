#pragma once

#include <GLES2/gl2.h>

#include <string>

// The compositor's GLSL: one vertex shader shared by every quad, and one small fragment shader per
// kind of quad (solid colour, Cairo bitmap, RGBA texture, clip mask, group through a mask).
namespace pf::compositing {

extern const char* const kVertexShader;
extern const char* const kSolidShader;
extern const char* const kBitmapShader;
extern const char* const kRGBAShader;
extern const char* const kMaskedShader;
extern const char* const kMaskShader;

// A compiled shader, or 0 with the compiler's log.
GLuint compile(GLenum type, const char* source, std::string& log);

}  // namespace pf::compositing
