#pragma once

#include <memory>

#include "platform/ui/widgets/Toolbar.h"

// The application's toolbar: like QVView, it swaps the per-trait constraint sets of its direct
// subviews when its traits change, so views laid out per trait may live in a toolbar.
class QVToolbar : public pf::Toolbar {
public:
    using pf::Toolbar::Toolbar;
    static std::shared_ptr<QVToolbar> make(const pf::Rect& frame = pf::Rect::make(0, 0, 320, DefaultHeight));

    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void qv_uninstallPreviousConstraints();
    void qv_installConstraints();
};
