#pragma once

#include "MVEngine/painting/brushes/MVTextureBrush.h"

// A texture brush with one tip; its uncoloured dabs of a segment go out in one draw call.
class MVSingleTextureBrush : public MVTextureBrush {
    PF_CLASS(MVSingleTextureBrush, MVTextureBrush)
public:
    static void describe(pf::ClassDescription<MVSingleTextureBrush>& d) {
        d.factory([] { return make<MVSingleTextureBrush>(); });
    }
    void setSingleTexture(std::shared_ptr<MVTexture> texture) override { setTexture(std::move(texture)); }

protected:
    MVSingleTextureBrush() = default;
};
