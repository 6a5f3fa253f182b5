// Saved generator states come back from stored brush states: any text must either restore a state
// the engine can be in, which then draws and saves as usual, or leave the generator untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MVKit/MVRandom.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MVRandom random(12345);
    const pf::Status status = random.resetToState(MVRandomState(text));
    if (!status.ok()) {
        if (random.currentEngineState() != 12345u) std::abort();
        return 0;
    }
    const std::uint32_t state = random.currentEngineState();
    if (state == 0 || state >= MVRandom::Modulus) std::abort();
    // A restored generator draws integers without looping forever and saves what it restored.
    MVRandom copy(1);
    if (!copy.resetToState(*random.engineState()).ok() || copy.currentEngineState() != state) std::abort();
    for (int i = 0; i < 8; ++i)
        if (random.randomIntegerBetween(0, 5) > 5) std::abort();
    return 0;
}
