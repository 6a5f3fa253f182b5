#pragma once

#include <memory>

#include "app/features/brushes/models/QVBrushModel.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// Hands the mask behaviour the models of its four brushes: a round and an edge-avoiding brush
// that paint the mask, and the same two that erase it directly. One dictionary of brush model
// values (field name to value) is shared by all four; each brush lays its own type and round mode
// over it, so no entry can change a brush's kind or mode, and each model keeps only the keys its
// class has (the round models drop "sigma"). Every call builds a new model.
//
// The plain provider holds the default values; a feature screen installs one made with entries of
// its own laid over them, or a subclass that answers otherwise. Entries are checked when the
// provider is made (each must already have its field's type: numbers, a boxed 4-vector for
// "intensity", boxed QVBrushType and QVRoundBrushMode values, and fit a brush of each kind), so a
// provider that exists always gives its models.
class QVMaskBehaviorBrushModelProvider {
public:
    // The default dictionary.
    QVMaskBehaviorBrushModelProvider();
    virtual ~QVMaskBehaviorBrushModelProvider() = default;

    // A provider whose dictionary is the default one with the entries laid over it (an entry
    // replaces a default of its key, or adds a key). Entries from which one of the four models
    // cannot be built are an error naming the value.
    static pf::Result<std::shared_ptr<QVMaskBehaviorBrushModelProvider>> providerWithDictionary(
        const pf::Dictionary& entries);

    // flow 1, hardness 0.2, opacity 1, intensity (1, 1, 1, 1), sigma 0.04.
    static const pf::Dictionary& defaultDictionary();
    const pf::Dictionary& dictionary() const { return dictionary_; }

    // QVBrushTypeRound / QVBrushTypeEdgeAvoiding, in QVRoundBrushModePaint / QVRoundBrushModeEraseDirect.
    virtual std::shared_ptr<QVBrushModel> modelOfPaintingBrush() const;
    virtual std::shared_ptr<QVBrushModel> modelOfEdgeAvoidingPaintingBrush() const;
    virtual std::shared_ptr<QVBrushModel> modelOfErasingBrush() const;
    virtual std::shared_ptr<QVBrushModel> modelOfEdgeAvoidingErasingBrush() const;

    // A model of the class from the provider's dictionary with the entries laid over it, reduced
    // to the class's fields. A failure fails the assertion "Could not create model from given
    // dictionary." (the provider's own entries were checked when it was made).
    std::shared_ptr<QVBrushModel> modelOfClass(const pf::Class& cls, const pf::Dictionary& entries) const;
    // The provider's dictionary with the entries laid over it (entries win).
    pf::Dictionary dictionaryFromDefaultDictionaryMergedWithDictionary(const pf::Dictionary& entries) const;
    // That merged dictionary reduced to the keys that name fields of the class.
    pf::Dictionary dictionaryWithRelevantEntriesOfDictionary(const pf::Dictionary& entries, const pf::Class& cls) const;

private:
    pf::Result<std::shared_ptr<QVBrushModel>> buildModelOfClass(const pf::Class& cls,
                                                                 const pf::Dictionary& entries) const;
    // The four brushes' classes and own entries, in the order of the operations.
    static pf::Dictionary brushEntries(std::uint64_t type, std::uint64_t mode);

    pf::Dictionary dictionary_;
};
