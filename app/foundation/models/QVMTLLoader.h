#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

// Loads the configuration models of the bundle: a resource found by name ("json" before "plist"),
// parsed into a dictionary, passed through the JSON processor the default injector gives (which
// resolves the muxers, see QVJSONModule), and mapped onto a model class by its JSON mapping.
// Nested model classes are read only among the registered subclasses of the declared ones.
//
// A file that cannot be read (missing, edited by hand, cut short, of values the model refuses) is
// an error naming the file and the cause (the position in the file, the key, the bound): the
// `load…` forms return it; the others log it once and return none, and what needs the model is
// left out. A model class that is no model is a programming error, raised as an assertion.
class QVMTLLoader {
public:
    // A loader over the application's main bundle.
    QVMTLLoader();
    explicit QVMTLLoader(std::optional<pf::Bundle> bundle);

    const pf::Bundle& bundle() const { return bundle_; }

    pf::Result<std::shared_ptr<pf::Model>> loadModelNamed(std::string_view name, const pf::Class& modelClass) const;
    pf::Result<std::shared_ptr<pf::Model>> loadModelFromJSONPath(const std::filesystem::path& path,
                                                                 const pf::Class& modelClass) const;
    pf::Result<std::shared_ptr<pf::Model>> loadModelFromPlistPath(const std::filesystem::path& path,
                                                                  const pf::Class& modelClass) const;

    std::shared_ptr<pf::Model> modelNamed(std::string_view name, const pf::Class& modelClass) const;
    std::shared_ptr<pf::Model> modelFromJSONPath(const std::filesystem::path& path, const pf::Class& modelClass) const;
    std::shared_ptr<pf::Model> modelFromPlistPath(const std::filesystem::path& path, const pf::Class& modelClass) const;
    std::shared_ptr<pf::Model> modelFromDictionary(const pf::Value& dictionary, const pf::Class& modelClass) const;

    template <class T>
    std::shared_ptr<T> modelNamed(std::string_view name) const {
        return std::static_pointer_cast<T>(modelNamed(name, T::staticClass()));
    }

private:
    pf::Result<std::shared_ptr<pf::Model>> modelResultFromDictionary(const pf::Value& dictionary,
                                                                     const pf::Class& modelClass) const;

    pf::Bundle bundle_;
};
