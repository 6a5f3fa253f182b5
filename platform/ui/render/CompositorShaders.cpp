#include "platform/ui/render/CompositorShaders.h"

namespace pf::compositing {

const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

// One small program per kind of quad: a branch or a discard in a shared program would slow
// every fragment on a software rasteriser. Colours are premultiplied throughout.
const char* const kSolidShader = R"(
precision mediump float;
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

// Cairo's pixels arrive as bytes B, G, R, A.
const char* const kBitmapShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_opacity;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord).bgra * u_opacity;
}
)";

// GL drawables and groups: RGBA; an opaque drawable's alpha is ignored.
const char* const kRGBAShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_opacity;
uniform float u_opaque;
void main() {
    vec4 t = texture2D(u_texture, v_texCoord);
    t.a = max(t.a, u_opaque);
    gl_FragColor = t * u_opacity;
}
)";

// A group through its mask layer's alpha (both drawn into offscreens of the frame's size).
const char* const kMaskedShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;
uniform float u_opacity;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * (texture2D(u_mask, v_texCoord).a * u_opacity);
}
)";

// Clip masks: only where the mask is at least half covered.
const char* const kMaskShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    if (texture2D(u_texture, v_texCoord).a < 0.5) discard;
    gl_FragColor = vec4(1.0);
}
)";

GLuint compile(GLenum type, const char* source, std::string& log) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log = buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace pf::compositing
