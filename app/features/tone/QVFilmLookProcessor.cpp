/*
 * Rebuilds an input model so that its entries are set in a given key order.
 */
#include "app/features/tone/QVFilmLookProcessor.h"

pf::Dictionary qv_inputModelInKeyOrder(const pf::Dictionary& model, const MVKeySet& keys) {
    pf::Dictionary ordered;
    // Keys the model lacks are skipped, not filled in.
    for (const std::string& key : keys)
        if (const pf::Value* value = model.find(pf::Value(key))) ordered.set(pf::Value(key), *value);
    for (const auto& [key, value] : model)
        if (!ordered.contains(key)) ordered.set(key, value);
    return ordered;
}
