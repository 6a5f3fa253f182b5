#pragma once

#include <fftw3.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// The transform set-up of the whole process. FFTW's planner (making and destroying plans) is not
// thread-safe while running a finished plan is, so every plan is made and destroyed under this
// set-up's one lock and run outside it: transforms may run on several threads at once.
//
// A plan of split-complex arrays may only run on arrays whose real and imaginary parts lie as far
// apart as those it was made for, which differs from one pair of matrices to the next; so plans are
// made for each run. Estimated plans leave the arrays untouched, and FFTW remembers what it worked
// out for a shape, so planning a shape again costs little.
class MVFFTSetup {
public:
    struct PlanDeleter {
        void operator()(fftwf_plan plan) const;
    };
    using Plan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanDeleter>;

    // Complex numbers as FFTW lays them out (real, imaginary), aligned for its vector code.
    struct ComplexDeleter {
        void operator()(fftwf_complex* values) const { fftwf_free(values); }
    };
    using ComplexBuffer = std::unique_ptr<fftwf_complex[], ComplexDeleter>;
    // `buffer` holding at least `count` values, reallocated when it is smaller.
    static void reserve(ComplexBuffer& buffer, std::size_t& capacity, std::size_t count);

    static MVFFTSetup& shared();

    // The largest matrix side the set-up has been asked to serve.
    int maximalDimension() const;
    // Records that sides up to `maximalDimension` are to be served (it only grows; the set-up is
    // never replaced). Fails the assertion "maximalDimension > 0" for an empty size.
    void prepareForDimension(int maximalDimension);

    // Runs the FFTW planner call under the lock; the planner must plan with FFTW_ESTIMATE, which
    // leaves the arrays as they are.
    Plan plan(const std::function<fftwf_plan()>& planner);

    MVFFTSetup(const MVFFTSetup&) = delete;
    MVFFTSetup& operator=(const MVFFTSetup&) = delete;

private:
    MVFFTSetup() = default;
    ~MVFFTSetup() = default;

    mutable std::mutex mutex_;
    int maximalDimension_ = 0;
};
