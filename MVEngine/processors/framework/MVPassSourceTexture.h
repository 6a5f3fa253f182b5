#pragma once

#include <memory>

class MVTexture;

// What a one-pass processor samples for `input` when it draws into `output`: the input itself, or,
// when the two are one texture, a new texture of the input's properties that the processor
// refreshes from the input (cloneTo) before every pass, so that no pass samples the texture it
// renders into.
std::shared_ptr<MVTexture> MVPassSourceTexture(const std::shared_ptr<MVTexture>& input,
                                               const std::shared_ptr<MVTexture>& output);
