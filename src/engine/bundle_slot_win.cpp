#include "engine/bundle_slot_win.h"

#include <cstdint>

#include "engine/bundle_format.h"

namespace {

// A descriptor of no parts, in a section of its own, so that dtpack finds it by the section's
// name in the file. Volatile: the compiler must read what the file holds, not what it wrote.
__attribute__((section(".dtbndl"), used)) const volatile std::uint8_t kDescriptorSlot[kBundleDescriptorBytes] = {
    'D', 'T', 'B', 'U', 'N', 'D', 'L', 'E', static_cast<std::uint8_t>(kBundleFormat)};

}  // namespace

std::vector<std::uint8_t> ProgramDescriptor() {
    std::vector<std::uint8_t> slot(kBundleDescriptorBytes);
    for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = kDescriptorSlot[i];
    return slot;
}

bool ProgramCarriesUpdate() { return ProgramDescriptor() != EncodeBundleDescriptor({}); }

TUpdateIdentity ProgramUpdateIdentity() {
    const std::optional<TBundleDescriptor> descriptor = DecodeBundleDescriptor(ProgramDescriptor());
    return descriptor && !descriptor->Parts.empty() ? descriptor->Identity : TUpdateIdentity{};
}
