#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/ui/containers/CollectionViewLayout.h"
#include "platform/ui/views/View.h"

namespace pf {

// A view that a collection view hands out for an element and takes back for reuse when it
// scrolls out (a section header or footer; cells derive from it). Subclasses name themselves with
// PF_CLASS so that they can be registered and made by name.
class CollectionReusableView : public View {
    PF_CLASS(CollectionReusableView, View)

public:
    explicit CollectionReusableView(const Rect& frame = Rect::zero()) : View(frame) {}

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    // Before the view is handed out again: subclasses drop what belonged to the last element.
    virtual void prepareForReuse() {}
    // Where the layout puts it; the default takes the frame, alpha and hidden flag.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);
    // The attributes the view would rather have, for layouts whose items size themselves; the
    // layout's attributes come in with the estimated size. The default changes only the size: the
    // fitting size of the view's constraints pulled towards the given size (when constraints lay
    // out its content), else what sizeThatFits answers for the given size.
    virtual CollectionViewLayoutAttributes preferredLayoutAttributesFittingAttributes(
        const CollectionViewLayoutAttributes& attributes);

private:
    std::string reuseIdentifier_;
};

}  // namespace pf
