#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/library/assets/QVAssetOperation.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/shapes/QVVGShape.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"

namespace pf {
class DispatchQueue;
}

// Turns saved vector-object models back into live objects: a decal from its vector file in the
// bundle (through the shape layer cache when there is one), or a text typeset from its font and
// characters, then the model's appearance and quad.
// Every model that gives no object (a decal identifier that names no vector file of the bundle or
// is no plain name, a file without a drawing, values out of the object's ranges, corners that
// make no quad, a font the machine lacks, an import model of another kind than it names, an
// unknown kind) is an error of the application's domain with code 1 and the import model under
// "FailingItem"; stored models never reach an assertion.
//
// A loader may run on any thread; objects it makes belong to no window until a caller shows them.
class QVVGObjectLoader {
public:
    explicit QVVGObjectLoader(std::shared_ptr<QVVGShapeLayerCache> cache = nullptr,
                              std::optional<pf::Bundle> bundle = std::nullopt);

    pf::Result<std::shared_ptr<QVVGObject>> vgObjectFromModel(const QVVGObjectModel& model) const;
    // The shape step alone: none when the identifier names no vector file with a drawing (the
    // file's refusal is logged, naming it).
    std::shared_ptr<QVVGShape> vgShapeFromImportModel(const QVVGShapeImportModel& importModel) const;
    // The same, or the refusal of the shipped drawing ("“DecalHeart.svg” is damaged: …").
    pf::Result<std::shared_ptr<QVVGShape>> loadShapeFromImportModel(const QVVGShapeImportModel& importModel) const;

    const std::shared_ptr<QVVGShapeLayerCache>& cache() const { return cache_; }
    const pf::Bundle& bundle() const { return bundle_; }

    // The error of code 1 for a model's import model.
    static pf::Error noObjectError(const std::shared_ptr<QVVGObjectImportModel>& importModel,
                                   const std::string& message);

private:
    std::shared_ptr<QVVGShapeLayerCache> cache_;
    pf::Bundle bundle_;
};

// The class of object the loader makes for a kind: QVVGShape, QVVGMutableShape or QVVGText (the
// kinds' third class table, beside the two of properties models in QVVGObjectModels.h). An
// unknown kind is a parameter assertion.
const pf::Class& QVVGObjectTypeClassOfVGObject(QVVGObjectType type);

// Loads one model on the asset operations' shared concurrent queue. Cancelling before the
// operation finishes ends it with the error of code 0 (also when the object was already loaded);
// a model that gives no object ends with the loader's error of code 1. The completion blocks run
// on the callback queue (the main queue when none is set) and hold the operation weakly.
class QVVGObjectRequestOperation : public QVAssetOperation {
public:
    using SuccessBlock = std::function<void(std::shared_ptr<QVVGObject>)>;
    using FailureBlock = std::function<void(pf::Error)>;

    // The model is not changed afterwards by the caller.
    QVVGObjectRequestOperation(std::shared_ptr<const QVVGObjectModel> model,
                               std::shared_ptr<QVVGShapeLayerCache> cache);

    void setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure);
    void cancel() override;

    std::shared_ptr<QVVGObject> vgObject() const;
    std::optional<pf::Error> error() const;
    std::shared_ptr<pf::DispatchQueue> callbackQueue() const;
    void setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue);
    const std::shared_ptr<const QVVGObjectModel>& model() const { return model_; }
    const QVVGObjectLoader& loader() const { return loader_; }

protected:
    void startAssetOperation() override;
    void assetOperationFailed(const std::string& reason) override;

private:
    std::shared_ptr<const QVVGObjectModel> model_;
    QVVGObjectLoader loader_;
    mutable std::mutex fieldsMutex_;
    std::shared_ptr<QVVGObject> vgObject_;
    std::optional<pf::Error> error_;
    std::shared_ptr<pf::DispatchQueue> callbackQueue_;
};
