#pragma once

#include <memory>

#include "platform/media/VideoPlayer.h"
#include "platform/ui/render/Layer.h"

namespace pf {

// A layer that shows the picture of its video player as its contents, as large as fits and
// centred (aspect fit, the default gravity here). It shows nothing without a player or before
// the player's first picture.
class PlayerLayer : public Layer {
public:
    static std::shared_ptr<PlayerLayer> make();
    PlayerLayer();
    ~PlayerLayer() override;

    const std::shared_ptr<VideoPlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<VideoPlayer> player);

protected:
    std::shared_ptr<Layer> makeEmptyCopy() const override;

private:
    std::shared_ptr<VideoPlayer> player_;
};

}  // namespace pf
