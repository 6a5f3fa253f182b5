#pragma once

#include <memory>
#include <vector>

#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVObjectSnapIndicationView;

// The chain of a screen's snappers: a transformed object passes through every snapper, each seeing
// the previous one's answer, and the last answer is the snapped object. The chain runs in a fixed
// order whatever order the snappers come in, so that a step with several snappers always gives
// the same result: the centre-line snappers, then the angle snappers, then the aspect snappers,
// then every other snapper in the order given. The chain is every snapper's module delegate and
// shows each snap on the indication view (held weakly; none shows nothing) and hides it on its
// release. Main thread only.
class QVObjectSnapper : public pf::Object, public QVObjectSnapping, public QVSnapModuleDelegate {
    PF_CLASS(QVObjectSnapper, pf::Object)
public:
    using Snappers = std::vector<std::shared_ptr<pf::Object>>;

    // An empty list, a missing snapper, or one that does not adopt both QVObjectSnapping and
    // QVSnapModuleDelegateProvider are parameter assertions. A snapper given twice runs once.
    static std::shared_ptr<QVObjectSnapper> withSnappers(const Snappers& snappers,
                                                         const std::shared_ptr<QVObjectSnapIndicationView>& view);
    explicit QVObjectSnapper(const Snappers& snappers, const std::shared_ptr<QVObjectSnapIndicationView>& view);

    // The snappers in the order they run.
    const Snappers& snappers() const { return snappers_; }
    std::shared_ptr<QVObjectSnapIndicationView> snapIndicationView() const { return view_.lock(); }

    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value& inputData) override;
    // Resets every snapper in order; what was snapped is released and leaves the view.
    void resetState() override;

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override;
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override;

private:
    void setAsDelegate();

    Snappers snappers_;
    std::weak_ptr<QVObjectSnapIndicationView> view_;
};
