/*
 * Mirrors a video player's picture into the layer's contents, at once when the player is set and
 * then through a frame handler, which is taken off when the player is replaced or the layer
 * destroyed.
 */
#include "platform/ui/render/PlayerLayer.h"

namespace pf {

std::shared_ptr<PlayerLayer> PlayerLayer::make() {
    return std::make_shared<PlayerLayer>();
}

PlayerLayer::PlayerLayer() {
    setContentsGravity(ContentsGravity::ResizeAspect);
}

PlayerLayer::~PlayerLayer() {
    if (player_) player_->setFrameHandler(nullptr);
}

void PlayerLayer::setPlayer(std::shared_ptr<VideoPlayer> player) {
    if (player_ == player) return;
    if (player_) player_->setFrameHandler(nullptr);
    player_ = std::move(player);
    setContents(player_ ? player_->currentImage() : nullptr);
    if (!player_) return;
    // Weak, since the layer owns the player that holds this handler: a strong pointer would keep
    // both alive. The layer must already be owned by a shared_ptr here.
    std::weak_ptr<PlayerLayer> weak = std::static_pointer_cast<PlayerLayer>(shared_from_this());
    player_->setFrameHandler([weak](const std::shared_ptr<Image>& image) {
        if (auto self = weak.lock()) self->setContents(image);
    });
}

std::shared_ptr<Layer> PlayerLayer::makeEmptyCopy() const {
    return std::make_shared<PlayerLayer>();
}

}  // namespace pf
