#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The vertex stage of the vector layer mixer (app/shaders/QVVGVsh.glsl): places each vertex with
// "modelview" and "projection" and hands on its texture coordinate transformed by "texture",
// which is the normalised position in the back.
MV_SHADER_HOLDER(QVVGVsh, position, texcoord, modelview, projection, texture);
