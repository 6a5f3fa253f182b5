#pragma once

#include <string_view>

namespace pf {

class Class;

// Makes setting the property `name` of `cls` by name (Object::setValueForKey) run the property's
// own check first and answer its refusal, the value left unset. Properties whose refusal is
// handled by their setter (bounded properties and their failure handlers) are left as they are.
// Marking a property again changes nothing; safe from any thread.
void validateWhenSetByName(const Class& cls, std::string_view name);

}  // namespace pf
