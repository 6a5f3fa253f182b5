#pragma once

#include <optional>
#include <string>

#include "MVEngine/painting/brushes/MVTextureBrush.h"

// A texture brush with one tip; its uncoloured dabs of a segment go out in one draw call.
class MVSingleTextureBrush : public MVTextureBrush {
    PF_CLASS(MVSingleTextureBrush, MVTextureBrush)
public:
    static void describe(pf::ClassDescription<MVSingleTextureBrush>& d) {
        d.factory([] { return make<MVSingleTextureBrush>(); });
    }
    void setSingleTexture(std::shared_ptr<MVTexture> texture) override { setTexture(std::move(texture)); }
    // The name of the tip image the texture was made from, for the stored description of the
    // brush; the brush itself does not read it.
    PF_PROPERTY(std::optional<std::string>, tipName, TipName)

protected:
    MVSingleTextureBrush() = default;
};
