#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/IndexSet.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Object.h"

class QVProject;

// Replaces a stored project list with `next` and tells the observers of `key` as indexed changes:
// one removal of the entries that do not stay, then one insertion of what follows them. Every
// change the project lists make (filing a project at the end, removing, trimming the oldest) has
// this shape, so observers such as the photo browser update rows instead of reloading the list.
void qv_replaceProjectList(pf::Object& owner, std::string_view key, std::vector<std::shared_ptr<QVProject>>& list,
                           std::vector<std::shared_ptr<QVProject>> next);
