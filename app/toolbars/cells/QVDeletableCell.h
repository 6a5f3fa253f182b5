#pragma once

#include <memory>

namespace pf {
class View;
}

// A selector cell that shows an edit decoration while its selector view is in edit mode. A cell
// that scrolls into view during edit mode is told enterEditMode before it shows; a reused cell
// drops its edit state itself.
class QVEditableCell {
public:
    virtual ~QVEditableCell() = default;
    virtual void enterEditMode() = 0;
    virtual void leaveEditMode() = 0;
};

// An editable cell whose item may be deleted by a tap on one of its views in edit mode.
class QVDeletableCell : public QVEditableCell {
public:
    // The view a tap must hit (itself, not one of its subviews) to delete the item; null when the
    // item cannot be deleted.
    virtual std::shared_ptr<pf::View> targetViewForDeletion() = 0;
    // A deletion tap is being handled.
    virtual void deletionStarted() {}
    // The edit-mode delegate refused the deletion.
    virtual void deletionCancelled() {}
};
