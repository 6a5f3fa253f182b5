/*
 * Builds layout models from value sets stored under boxed view sizes. The constructor runs the
 * validation on the class and the keys, and a later lookup relies on it when it searches for the
 * closest size. The entries are not looked at until layoutModelForViewSize picks one and hands it
 * to the model class.
 */
#include "app/foundation/models/QVLayoutModelInventory.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/events/QVEventNames.h"
#include "app/foundation/utilities/QVClosestKey.h"

void QVLayoutModelInventory::validateInventoryDictionary(const pf::Dictionary* dictionary,
                                                         const pf::Class& modelClass) {
    MVParameterAssert(dictionary != nullptr);
    MVParameterAssert(modelClass.isSubclassOf(pf::Model::staticClass()), "Model class must be a subclass of %s, got %s",
                      pf::Model::staticClass().name().c_str(), modelClass.name().c_str());
    for (const auto& [key, value] : *dictionary) {
        // A struct of another encoding is refused like a key that is no struct; the message names
        // the encoding for the first and the type name for the second.
        const bool isSize = key.isStruct() && key.structEncoding() == pf::StructEncoding<pf::Size>::value;
        MVParameterAssert(isSize, "Inventory dictionary keys must be of kind NSValue boxing a CGSize value, got %s",
                          key.isStruct() ? std::string(key.structEncoding()).c_str() : pf::Value::typeName(key.type()));
    }
}

namespace {
// Lets the check run inside the initializer list, ahead of the copy into inventory_. The result is
// the caller's own dictionary, so it lives no longer than that argument.
const pf::Dictionary& validated(const pf::Dictionary& dictionary, const pf::Class& modelClass) {
    QVLayoutModelInventory::validateInventoryDictionary(&dictionary, modelClass);
    return dictionary;
}
}  // namespace

QVLayoutModelInventory::QVLayoutModelInventory(const pf::Dictionary& dictionary, const pf::Class& modelClass)
    : modelClass_(modelClass), inventory_(validated(dictionary, modelClass)) {}

std::shared_ptr<pf::Model> QVLayoutModelInventory::layoutModelForViewSize(pf::Size size) const {
    const pf::Value entry = qv_objectForKeyClosestToSize(inventory_, size);
    if (entry.isNil()) return nullptr;
    const pf::Dictionary* values = entry.asDictionary();
    // An entry that is no dictionary becomes an error of the same result type, so the one
    // assertion below covers both failures.
    auto model = values ? pf::Model::withDictionary(modelClass_, *values)
                        : pf::Result<std::shared_ptr<pf::Model>>(
                              pf::Error("QVLayoutModelInventory", 1, "the entry is not a dictionary"));
    // A result can be ok and still hold a null model, so both are tested; the message then prints
    // "(null)", since there is no error to ask.
    MVAssert(model.ok() && *model, "Failed to deserialize model of class %s for view size %s, error: %s",
             modelClass_.name().c_str(), qv_stringFromSize(size).c_str(),
             model.ok() ? "(null)" : model.error().description().c_str());
    return *model;
}
