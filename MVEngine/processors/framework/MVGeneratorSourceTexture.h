#pragma once

#include <memory>

class MVTexture;

// The source texture of a processor that generates its output from uniforms alone (masks, noise):
// one opaque white pixel. Such a program declares "sourceTexture" as every drawn program does, and
// takes its alpha from it; binding the output there instead would make the pass sample the texture
// it renders into. A new texture for each processor, in the current context's share group.
std::shared_ptr<MVTexture> MVGeneratorSourceTexture();
