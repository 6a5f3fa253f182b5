#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace pf {
class Object;
}
class QVFeatureViewController;

// A colour from the screen's picker set on the processor: the value goes to the target value key
// path of the colour item the change acts on, the selected colour item or, once the toolbar has
// let go of it, the one the picker shows. Gives the key path it was set at; none without such an
// item, a key path or a processor, or when the processor refuses the value (logged with its cause).
std::optional<std::string> qv_setPickedColorOnProcessor(const QVFeatureViewController& screen, pf::Object* processor,
                                                        const pf::Value& color);
