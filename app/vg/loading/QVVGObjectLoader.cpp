/*
 * Builds live vector objects from stored models, either directly or as a cancellable operation.
 * The import model's kind selects the shape path, which goes through cache and bundle, or the text
 * path; the result then receives its import model, appearance and quad in that order. Refusals
 * travel back as error results that carry the import model when there is one. The operation runs
 * the same loader and publishes object or error under a mutex before it finishes, so a
 * cancellation and a finished load settle in a fixed way.
 */
#include "app/vg/loading/QVVGObjectLoader.h"

#include "MVKit/MVBundle.h"
#include "app/foundation/localization/QVError.h"
#include "app/vg/text/QVVGText.h"
#include "platform/foundation/DispatchQueue.h"

QVVGObjectLoader::QVVGObjectLoader(std::shared_ptr<QVVGShapeLayerCache> cache, std::optional<pf::Bundle> bundle)
    : cache_(std::move(cache)), bundle_(bundle ? *bundle : pf::Bundle::main()) {}

pf::Error QVVGObjectLoader::noObjectError(const std::shared_ptr<QVVGObjectImportModel>& importModel,
                                          const std::string& message) {
    pf::Dictionary info{{pf::Value(QVInternalErrorMessageKey), pf::Value(message)}};
    // The import model is attached only when there is one; with null the error still carries its
    // message but no failing item.
    if (importModel) info.set(pf::Value(QVFailingItemKey), pf::Value(std::static_pointer_cast<pf::Object>(importModel)));
    return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed, pf::Value(std::move(info)));
}

std::shared_ptr<QVVGShape> QVVGObjectLoader::vgShapeFromImportModel(const QVVGShapeImportModel& importModel) const {
    auto shape = loadShapeFromImportModel(importModel);
    // Folds the result into a pointer: the error is logged here because a null return cannot carry
    // it.
    if (shape) return std::move(shape).value();
    mv_logRefusedResource(shape.error());
    return nullptr;
}

pf::Result<std::shared_ptr<QVVGShape>> QVVGObjectLoader::loadShapeFromImportModel(
    const QVVGShapeImportModel& importModel) const {
    // A cached tree skips the bundle entirely. Without a cache, or on a miss, the tree is read
    // from the bundle, and a failed read returns before anything is put in the cache.
    std::shared_ptr<pf::Layer> tree = cache_ ? cache_->layersForImportModel(importModel) : nullptr;
    if (!tree) {
        auto loaded = QVVGShape::loadNormalizedLayerTreeOfIdentifier(bundle_, importModel.identifier());
        if (!loaded) return loaded.error();
        tree = std::move(loaded).value();
        // Must come before the shape is made, since the next step moves the tree away.
        if (cache_) cache_->setLayersForImportModel(*tree, importModel);
    }
    auto shape = QVVGShape::shapeOfTypeWithNormalizedLayerTree(importModel.type(), std::move(tree));
    // The error names the file rather than the identifier: "DecalHeart" is reported as
    // "DecalHeart.svg".
    if (!shape) return mv_missingResourceError(importModel.identifier() + ".svg");
    return shape;
}

pf::Result<std::shared_ptr<QVVGObject>> QVVGObjectLoader::vgObjectFromModel(const QVVGObjectModel& model) const {
    const auto& importModel = model.importModel();
    if (!importModel) return noObjectError(nullptr, "The vector object's model has no import model.");
    std::shared_ptr<QVVGObject> object;
    switch (importModel->type().value()) {
        case QVVGObjectTypeShape:
        case QVVGObjectTypeMutableShape: {
            // The kind and the class of a stored import model are separate facts and may disagree,
            // so the cast is checked and a mismatch becomes an error.
            auto shapeModel = std::dynamic_pointer_cast<QVVGShapeImportModel>(importModel);
            if (!shapeModel) return noObjectError(importModel, "A shape's import model is not a shape import model.");
            auto shape = loadShapeFromImportModel(*shapeModel);
            if (!shape) {
                // The log gets the original error; the caller gets a new one that keeps its
                // description and adds the import model.
                mv_logRefusedResource(shape.error());
                return noObjectError(importModel, shape.error().localizedDescription());
            }
            object = std::move(shape).value();
            break;
        }
        case QVVGObjectTypeText: {
            auto textModel = std::dynamic_pointer_cast<QVVGTextImportModel>(importModel);
            if (!textModel) return noObjectError(importModel, "A text's import model is not a text import model.");
            auto text = QVVGText::textFromStoredImportModel(textModel);
            if (!text) return noObjectError(importModel, text.error().localizedDescription());
            object = std::move(text).value();
            break;
        }
        default:
            return noObjectError(importModel, "No object of the kind " + importModel->type().name().value_or("?") +
                                                  " can be loaded.");
    }
    // From here on a refusal returns an error in place of the object, so a caller does not receive
    // one with only part of its model applied. Absent appearance or quad models are skipped,
    // leaving what the shape or text step gave.
    object->setImportModel(importModel);
    if (model.propertiesModel())
        if (auto status = model.propertiesModel()->applyToVGObject(*object); !status)
            return noObjectError(importModel, status.error().localizedDescription());
    if (model.spatialModel())
        if (auto status = model.spatialModel()->applyToVGObject(*object); !status)
            return noObjectError(importModel, status.error().localizedDescription());
    return object;
}

const pf::Class& QVVGObjectTypeClassOfVGObject(QVVGObjectType type) {
    switch (type.value()) {
        case QVVGObjectTypeShape:
            return QVVGShape::staticClass();
        case QVVGObjectTypeMutableShape:
            return QVVGMutableShape::staticClass();
        case QVVGObjectTypeText:
            return QVVGText::staticClass();
    }
    MVParameterAssert(false, "Field %llu does not exist in the enum QVVGObjectType",
                      static_cast<unsigned long long>(type.value()));
    return QVVGObject::staticClass();
}

// --- Request operation

QVVGObjectRequestOperation::QVVGObjectRequestOperation(std::shared_ptr<const QVVGObjectModel> model,
                                                       std::shared_ptr<QVVGShapeLayerCache> cache)
    : model_(std::move(model)), loader_(std::move(cache)) {}

void QVVGObjectRequestOperation::setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure) {
    setCompletionDelivery<QVVGObjectRequestOperation>(
        [success = std::move(success)](QVVGObjectRequestOperation& op) -> std::function<void()> {
            if (!success) return {};
            // The object is fetched when the delivery is built and captured by value, so the
            // returned function does not touch the operation. An empty success block yields an
            // empty function.
            return [success, object = op.vgObject()] { success(object); };
        },
        std::move(failure));
}

void QVVGObjectRequestOperation::cancel() {
    lockAndExecute([&] {
        QVAssetOperation::cancel();
        // An operation that has already finished keeps its result. Otherwise the cancellation
        // error replaces any earlier one, under the same lock in which the load stores its
        // outcome. The operation's lock is taken before fieldsMutex_ throughout; keep that order,
        // as reversing it in one place could deadlock.
        if (!isFinished()) {
            std::lock_guard guard(fieldsMutex_);
            error_ = pf::Error(QVErrorDomain, QVErrorCodeCancelled);
        }
    });
}

void QVVGObjectRequestOperation::startAssetOperation() {
    if (isCancelled()) {
        finish();
        return;
    }
    // Loading happens outside both locks, so cancel() and the getters need not wait for file or
    // font work.
    auto loaded = model_ ? loader_.vgObjectFromModel(*model_)
                         : pf::Result<std::shared_ptr<QVVGObject>>(QVVGObjectLoader::noObjectError(nullptr, "No model."));
    lockAndExecute([&] {
        std::lock_guard guard(fieldsMutex_);
        if (loaded) vgObject_ = loaded.value();
        // If cancel() got in during the load, its error stands and the loader's is dropped. A
        // loaded object is stored even then, so vgObject() and error() can both be set.
        if (!isCancelled() && !loaded) error_ = loaded.error();
    });
    finish();
}

void QVVGObjectRequestOperation::assetOperationFailed(const std::string& reason) {
    lockAndExecute([&] {
        std::lock_guard guard(fieldsMutex_);
        // As in the normal path, an earlier cancellation outranks the failure. The operation may
        // have been made without a model, hence the null check.
        if (!isCancelled()) error_ = QVVGObjectLoader::noObjectError(model_ ? model_->importModel() : nullptr, reason);
    });
    finish();
}

std::shared_ptr<QVVGObject> QVVGObjectRequestOperation::vgObject() const {
    std::lock_guard guard(fieldsMutex_);
    return vgObject_;
}

std::optional<pf::Error> QVVGObjectRequestOperation::error() const {
    std::lock_guard guard(fieldsMutex_);
    return error_;
}

std::shared_ptr<pf::DispatchQueue> QVVGObjectRequestOperation::callbackQueue() const {
    std::lock_guard guard(fieldsMutex_);
    return callbackQueue_;
}

void QVVGObjectRequestOperation::setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue) {
    std::lock_guard guard(fieldsMutex_);
    callbackQueue_ = std::move(queue);
}
