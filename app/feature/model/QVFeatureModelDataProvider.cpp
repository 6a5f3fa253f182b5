/*
 * Creates data providers from model files by class name and keeps the state that concrete
 * providers share: the attached collection and the error block. Reading checks the named class
 * before an object is made. A concrete provider overrides attachToItemCollection, stores both
 * through the setters here, and can then report failures through handleError.
 */
#include "app/feature/model/QVFeatureModelDataProvider.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"

pf::Result<std::shared_ptr<QVFeatureModelDataProvider>> QVFeatureModelDataProvider::providerFromDictionary(
    const pf::Value& dictionary, QVFeatureReadContext& context) {
    QVFeatureRegisterClasses();
    const pf::Dictionary* entries = dictionary.asDictionary();
    if (!entries) return context.error(QVErrorCodeInvalidType, "A data provider is written as a dictionary");
    const pf::Value& type = entries->get(pf::Value("type"));
    if (type.isNil()) return context.error(QVErrorCodeInvalidType, "Data provider must specify a type");
    const std::string* name = type.asString();
    const pf::Class* cls = name ? pf::ClassRegistry::find(*name) : nullptr;
    // The base class itself is refused too, because its attachToItemCollection only fails an
    // assertion. A registered class that is no provider, such as QVFeatureItem, or a type that is
    // not text ends here as well.
    if (!cls || cls == &staticClass() || !cls->isSubclassOf(staticClass()))
        return context.error(QVErrorCodeInvalidType,
                             MVStringWithFormat("Data provider is of invalid type: %s",
                                                name ? name->c_str() : type.description().c_str()));
    auto provider = pf::JsonModelAdapter::modelFromJson(dictionary, *cls);
    if (!provider) return context.error(QVErrorCodeInvalidData, provider.error().localizedDescription());
    // The cast needs no check of its own because cls was proved a subclass above.
    return std::static_pointer_cast<QVFeatureModelDataProvider>(std::move(provider).value());
}

std::optional<std::string> QVFeatureModelDataProvider::refusalForCollection(const QVFeatureItemCollection&) const {
    return std::nullopt;
}

void QVFeatureModelDataProvider::attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>&, ErrorHandler) {
    MVAssert(false, "%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__);
}

void QVFeatureModelDataProvider::setAttachedCollection(const std::shared_ptr<QVFeatureItemCollection>& collection) {
    // Locking the weak pointer tells whether the earlier collection still exists; once it has
    // gone, a new one is accepted.
    auto attached = attachedCollection_.lock();
    MVAssert(!attached, "Provider is already attached to collection %s", attached->keyPath().c_str());
    attachedCollection_ = collection;
}

bool QVFeatureModelDataProvider::handleError(const std::optional<pf::Error>& error) const {
    if (!error) return false;
    if (errorBlock_) errorBlock_(*error);
    return true;
}
