#pragma once

#include <memory>
#include <vector>

#include "app/export/sharers/QVSharerViewModel.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVMTLLoader;

// The sharer list of the bundle resource "QVSharers": the destinations the share screen offers,
// in the order of its cells. An entry whose "sharerClass" names no registered sharer is left out
// of the list, with an error in the log, so the rest of the list still opens.
class QVSharerViewModels : public pf::Model {
    PF_CLASS(QVSharerViewModels, pf::Model)
public:
    PF_PROPERTY(std::vector<std::shared_ptr<QVSharerViewModel>>, models, Models)

    // The bundle's list, read with the loader (the default injector's when none is given). The
    // sharer classes must be registered first (QVSharersRegisterClasses). A list that cannot be
    // read is logged and gives an empty list.
    static std::shared_ptr<QVSharerViewModels> bundleSharerViewModels(std::shared_ptr<QVMTLLoader> loader = nullptr);

    // The kind of every entry, in the order of the entries; worked out on each call.
    std::vector<const QVSharerClass*> sharerClasses() const;

    pf::Status didLoad() override;
};
