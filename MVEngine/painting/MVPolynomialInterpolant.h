#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MVEngine/painting/MVInterpolatableObject.h"

// A run of key frames in a window: where it starts and how many frames it spans.
struct MVRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const MVRange&) const = default;
};

// One polynomial per property, fitted over a short window of key frames of one class and running
// over keys 0 to 1. Each kind fixes the size of its window and the frames the keys 0 and 1 lie at.
// An interpolant is complete when it is made and never changes afterwards.
class MVPolynomialInterpolant : public pf::Object {
    PF_CLASS(MVPolynomialInterpolant, pf::Object)
public:
    // Property name to coefficients, the highest power first and the constant term last.
    using Coefficients = std::map<std::string, std::vector<double>>;

    // The frames given at construction (the caller's objects, in a list of the interpolant's own).
    const MVKeyFrames& keyFrames() const { return keyFrames_; }
    const Coefficients& coefficients() const { return coefficients_; }

    // The window of the kind: how many frames it takes, and which of them bound keys 0 and 1.
    virtual std::size_t windowSize() const = 0;
    virtual MVRange intervalInWindow() const = 0;

    // The polynomial evaluated by Horner's rule in double precision; keys outside 0 to 1
    // extrapolate. A property without coefficients evaluates to 0.
    virtual double valueOfPropertyNamed(const std::string& name, double key) const;
    // The same at many keys, one value per key in the keys' order.
    virtual std::vector<double> valuesOfPropertyNamed(const std::string& name, std::span<const double> keys) const;

    // A new key frame of the first frame's class holding every interpolated property at the key,
    // which must lie in 0 to 1 (parameter assertion).
    std::shared_ptr<MVInterpolatableObject> valueAtKey(double key) const;
    template <class T>
    std::shared_ptr<T> valueAtKeyAs(double key) const {
        return std::dynamic_pointer_cast<T>(valueAtKey(key));
    }

    std::string description() const override;

protected:
    MVPolynomialInterpolant() = default;

    // Checks the window (parameter assertions): as many frames as the kind takes, none missing,
    // each of the first frame's class or a class derived from it.
    virtual void validateKeyFrames(const MVKeyFrames& keyFrames) const;
    virtual Coefficients calculateCoefficientsForKeyFrames(const MVKeyFrames& keyFrames) const = 0;

    // Construction: validate, keep a copy of the list, compute the coefficients from the copy.
    template <class T>
    static std::shared_ptr<T> make(const MVKeyFrames& keyFrames) {
        std::shared_ptr<T> interpolant(new T());
        interpolant->initWithKeyFrames(keyFrames);
        return interpolant;
    }

private:
    void initWithKeyFrames(const MVKeyFrames& keyFrames);

    MVKeyFrames keyFrames_;
    Coefficients coefficients_;
};

// The class-level answers of a concrete kind, also answered by its objects.
#define MV_INTERPOLANT_KIND(Name, frames, location, length)                               \
public:                                                                                   \
    static constexpr std::size_t expectedKeyFrames() {                                    \
        return frames;                                                                    \
    }                                                                                     \
    static constexpr MVRange rangeOfIntervalInWindow() {                                  \
        return {location, length};                                                        \
    }                                                                                     \
    static std::shared_ptr<Name> interpolantWithKeyFrames(const MVKeyFrames& keyFrames) { \
        return make<Name>(keyFrames);                                                     \
    }                                                                                     \
    std::size_t windowSize() const override {                                             \
        return expectedKeyFrames();                                                       \
    }                                                                                     \
    MVRange intervalInWindow() const override {                                           \
        return rangeOfIntervalInWindow();                                                 \
    }                                                                                     \
                                                                                          \
protected:                                                                                \
    friend class MVPolynomialInterpolant;                                                 \
    Name() = default;                                                                     \
                                                                                          \
public:
