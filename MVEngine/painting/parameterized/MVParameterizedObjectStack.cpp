/*
 * Joins parameterized pieces end to end and sends each query to one of them. The boundaries in
 * mapping_ number one more than the pieces, and the reparameterization built from them turns a
 * value into a piece index. Push and pop therefore have to update the pieces, the boundaries and
 * the reparameterization together, while a replacement keeps the range and touches only the piece.
 * Each change also drops the cached snapshot of the pieces, which is rebuilt on demand.
 */
#include "MVEngine/painting/parameterized/MVParameterizedObjectStack.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"

MVParameterizedObjectStack::MVParameterizedObjectStack(Piece first) {
    MVParameterAssert(first != nullptr);
    // Both ends are read before the piece is moved away below. No reparameterization exists yet;
    // until the first push, lookups use index 0 without one.
    mapping_ = {first->minParametricValue(), first->maxParametricValue()};
    mutableObjects_.push_back(std::move(first));
}

void MVParameterizedObjectStack::validatePushedParameterizedObject(const MVParameterizedObject& piece) const {
    const double min = piece.minParametricValue();
    const double max = piece.maxParametricValue();
    // An empty or reversed range is refused, and so is a NaN bound, because the comparison is then
    // false.
    MVParameterAssert(min < max,
                      "Minimum value (%g) of intrinsic parametric range must be smaller than maximum value (%g)", min,
                      max);
    const double lastMax = mutableObjects_.back()->maxParametricValue();
    // The comparison is exact, with no tolerance: a piece that ends at a computed 0.1 + 0.2 does
    // not accept one that starts at 0.3, since the two doubles differ.
    MVParameterAssert(min == lastMax,
                      "Minimum value (%g) of intrinsic parametric range of pushed object must equal maximum value "
                      "(%g) of last object",
                      min, lastMax);
    const auto& keys = piece.parameterizationKeys();
    const auto& lastKeys = mutableObjects_.back()->parameterizationKeys();
    MVParameterAssert(keys == lastKeys,
                      "Parameterization keys (%s) of pushed object must equal those (%s) of the objects already held "
                      "by this object",
                      MVDescriptionOfKeys(keys).c_str(), MVDescriptionOfKeys(lastKeys).c_str());
}

void MVParameterizedObjectStack::pushParameterizedObject(Piece piece) {
    MVParameterAssert(piece != nullptr);
    validatePushedParameterizedObject(*piece);
    // Everything that can fail runs on copies: a first piece with an empty range makes the new
    // boundaries non-increasing, and that is refused here, with the stack as it was.
    std::vector<double> mapping = mapping_;
    // Only the new maximum is added, because the piece's minimum equals the last boundary.
    // Boundaries {0, 1} and a piece over [1, 3] give {0, 1, 3}.
    mapping.push_back(piece->maxParametricValue());
    auto reparameterization = MVReparameterization::withMapping(mapping);
    // Adding the piece may still fail on allocation, so it comes before the two moves, which
    // cannot. The piece's maximum had to be read earlier, as the pointer is empty after this.
    mutableObjects_.push_back(std::move(piece));
    mapping_ = std::move(mapping);
    reparameterization_ = std::move(reparameterization);
    resetImmutableObjects();
}

MVParameterizedObjectStack::Piece MVParameterizedObjectStack::popParameterizedObject() {
    if (mutableObjects_.size() <= 1) return nullptr;
    // Dropping the last boundary leaves at least two, since at least two pieces are held here.
    // That is the fewest a reparameterization accepts.
    std::vector<double> mapping(mapping_.begin(), mapping_.end() - 1);
    auto reparameterization = MVReparameterization::withMapping(mapping);
    Piece removed = std::move(mutableObjects_.back());
    mutableObjects_.pop_back();
    mapping_ = std::move(mapping);
    reparameterization_ = std::move(reparameterization);
    resetImmutableObjects();
    return removed;
}

void MVParameterizedObjectStack::replaceParameterizedObject(const MVParameterizedObject& objectToReplace,
                                                            Piece newObject) {
    MVParameterAssert(newObject != nullptr);
    // The search goes by isEqual and not by address, so the caller may pass an equal object that
    // is not itself in the stack. Of several equal pieces, the first is taken.
    const auto found = std::find_if(mutableObjects_.begin(), mutableObjects_.end(),
                                    [&](const Piece& piece) { return piece->isEqual(objectToReplace); });
    const bool index = found != mutableObjects_.end();
    MVParameterAssert(index, "Object (%s) to replace not found", objectToReplace.description().c_str());
    const auto& old = **found;
    // An identical range is what allows mapping_ and reparameterization_ to stay as they are after
    // the swap.
    MVParameterAssert(old.minParametricValue() == newObject->minParametricValue() &&
                          old.maxParametricValue() == newObject->maxParametricValue(),
                      "Intrinsic parametric range [%g, %g] of new object doesn't match the range [%g, %g] of the "
                      "object to replace",
                      newObject->minParametricValue(), newObject->maxParametricValue(), old.minParametricValue(),
                      old.maxParametricValue());
    const auto& oldKeys = old.parameterizationKeys();
    const auto& newKeys = newObject->parameterizationKeys();
    // std::includes relies on both sets being sorted. New keys {x, y, z} may replace {x, y}, but
    // not the other way round.
    MVParameterAssert(std::includes(newKeys.begin(), newKeys.end(), oldKeys.begin(), oldKeys.end()),
                      "Parameterization keys of object to replace (%s) don't match those of new object (%s)",
                      MVDescriptionOfKeys(oldKeys).c_str(), MVDescriptionOfKeys(newKeys).c_str());
    *found = std::move(newObject);
    resetImmutableObjects();
}

std::size_t MVParameterizedObjectStack::indexOfObjectForParametricValue(double value) const {
    // The reparameterization gives every piece an equal share of 0 to 1, whatever the length of
    // its range, so multiplying by the piece count yields the index. With boundaries {0, 1, 3},
    // value 2 gives 0.75, times 2 pieces is 1.5, so index 1.
    const double u = reparameterization_ ? reparameterization_->floatForParametricValue(value) : 0;
    const double n = static_cast<double>(mutableObjects_.size());
    const double index = std::floor(u * n);
    // NaN compares false everywhere and lands on the first piece.
    if (!(index > 0)) return 0;
    // The clamp comes before the conversion because casting a double too large for the integer
    // type is undefined. With boundaries {0, 1, 3}, value 5 gives 1.5, then 3, and is held at 1.
    return static_cast<std::size_t>(std::min(index, n - 1));
}

std::vector<std::size_t> MVParameterizedObjectStack::indicesOfObjectsForParametricValues(
    const std::vector<double>& values) const {
    std::vector<std::size_t> indices;
    indices.reserve(values.size());
    for (double value : values) indices.push_back(indexOfObjectForParametricValue(value));
    return indices;
}

std::shared_ptr<const std::vector<MVParameterizedObjectStack::Piece>> MVParameterizedObjectStack::parameterizedObjects()
    const {
    // Built at the first request after a change, which writes the mutable member from a const
    // method. A snapshot handed out earlier keeps its old contents, because a change only releases
    // this pointer and never edits the vector.
    if (!immutableObjects_) immutableObjects_ = std::make_shared<const std::vector<Piece>>(mutableObjects_);
    return immutableObjects_;
}

MVParametricMapping MVParameterizedObjectStack::mappingForParametricValue(double value) const {
    return mutableObjects_[indexOfObjectForParametricValue(value)]->mappingForParametricValue(value);
}

double MVParameterizedObjectStack::floatForParametricValue(double value, const std::string& key) const {
    return mutableObjects_[indexOfObjectForParametricValue(value)]->floatForParametricValue(value, key);
}

MVParametricMappings MVParameterizedObjectStack::mappingForParametricValues(const std::vector<double>& values) const {
    // The piece for each value does not depend on the key, so the indices are worked out once and
    // reused for every column.
    const auto indices = indicesOfObjectsForParametricValues(values);
    MVParametricMappings result;
    for (const auto& key : parameterizationKeys()) {
        auto& column = result[key];
        column.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            column.push_back(mutableObjects_[indices[i]]->floatForParametricValue(values[i], key));
    }
    return result;
}

std::vector<double> MVParameterizedObjectStack::floatsForParametricValues(const std::vector<double>& values,
                                                                          const std::string& key) const {
    const auto indices = indicesOfObjectsForParametricValues(values);
    std::vector<double> result;
    result.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        result.push_back(mutableObjects_[indices[i]]->floatForParametricValue(values[i], key));
    return result;
}
