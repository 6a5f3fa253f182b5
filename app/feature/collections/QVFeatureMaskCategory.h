#pragma once

#include <memory>

#include "app/feature/collections/QVFeatureItemCollection.h"

class QVMTLLoader;

// The mask tools every screen with a mask shows: a collection that starts from the shared bundle
// model "QVFeatureMaskCategory" (key "Mask", with the items "Wipe" and "Apply"). In a feature model
// a category of this type takes the shared values first; the keys written beside "type" then
// replace them.
class QVFeatureMaskCategory : public QVFeatureItemCollection {
    PF_CLASS(QVFeatureMaskCategory, QVFeatureItemCollection)
public:
    // A mask category holding the shared model's values, or the error of reading it.
    static pf::Result<std::shared_ptr<QVFeatureMaskCategory>> maskCategory();

    // The loader that finds the shared model; the injector's, else one over the main bundle.
    std::shared_ptr<QVMTLLoader> mtlLoader;

    static void describe(pf::ClassDescription<QVFeatureMaskCategory>& d);

protected:
    pf::Status prepareForReading(QVFeatureReadContext& context) override;

private:
    pf::Status takeOverSharedModel();
};
