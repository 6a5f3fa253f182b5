#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollection.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVFilePath;

// A fixed, named list of image files: one file asset per path, in order, and no album entries.
// Made without touching the file system; it never changes.
class QVFileAssetCollection : public pf::Object, public QVAssetCollection {
    PF_CLASS(QVFileAssetCollection, pf::Object)
public:
    QVFileAssetCollection() = default;
    static std::shared_ptr<QVFileAssetCollection> collectionWithName(
        const std::string& name, const std::vector<std::shared_ptr<QVFilePath>>& contents);

    std::string name() const override { return name_; }
    std::string localizedName() const { return name_; }
    pf::Value collectionIdentifier() const override { return pf::Value(name_); }
    pf::Array subcollections() const override { return {}; }
    pf::Array assets() const override { return assets_; }

    static void describe(pf::ClassDescription<QVFileAssetCollection>& d);

private:
    std::string name_;
    pf::Array assets_;
};
