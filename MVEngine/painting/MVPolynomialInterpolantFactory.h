/*
 * Lets code choose an interpolant kind at run time while the kinds themselves answer through
 * static functions. The template forwards each virtual call to its kind, and an empty final class
 * names each concrete factory.
 */
#pragma once

#include <memory>

#include "MVEngine/painting/MVCatmullRomInterpolant.h"
#include "MVEngine/painting/MVDegenerateInterpolant.h"
#include "MVEngine/painting/MVLinearInterpolant.h"

// Makes interpolants of one kind and tells its users the kind's window.
class MVPolynomialInterpolantFactory {
public:
    virtual ~MVPolynomialInterpolantFactory() = default;
    // The list must hold exactly the kind's window of frames, because the interpolant asserts its
    // size when it is made.
    virtual std::shared_ptr<MVPolynomialInterpolant> interpolantWithKeyFrames(const MVKeyFrames& keyFrames) const = 0;
    virtual std::size_t expectedKeyFrames() const = 0;
    virtual MVRange rangeOfIntervalInWindow() const = 0;
};

// The factory of one kind, answering from the kind's class-level operations.
template <class Interpolant>
class MVPolynomialInterpolantFactoryOf : public MVPolynomialInterpolantFactory {
public:
    // A kind needs three static functions of these names, as MV_INTERPOLANT_KIND supplies them;
    // the shared pointer converts to the base type on return.
    std::shared_ptr<MVPolynomialInterpolant> interpolantWithKeyFrames(const MVKeyFrames& keyFrames) const override {
        return Interpolant::interpolantWithKeyFrames(keyFrames);
    }
    std::size_t expectedKeyFrames() const override { return Interpolant::expectedKeyFrames(); }
    MVRange rangeOfIntervalInWindow() const override { return Interpolant::rangeOfIntervalInWindow(); }
};

class MVLinearInterpolantFactory final : public MVPolynomialInterpolantFactoryOf<MVLinearInterpolant> {};
class MVCatmullRomInterpolantFactory final : public MVPolynomialInterpolantFactoryOf<MVCatmullRomInterpolant> {};
class MVDegenerateInterpolantFactory final : public MVPolynomialInterpolantFactoryOf<MVDegenerateInterpolant> {};
