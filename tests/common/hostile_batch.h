// A fixed batch of damaged archives, derived from a few sound ones by cutting them, flipping
// bits, and writing huge or misplaced values into their count, offset and length fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct THostileArchive {
    std::string Name;                      // how it was derived, for failure messages
    std::string Bytes;
    std::vector<std::string> SoundPaths;   // the stored paths of the sound archive it comes from
};

// The same seed gives the same batch on every machine.
std::vector<THostileArchive> HostileBatch(std::uint64_t seed);
// The seed of the batch the tests run.
inline constexpr std::uint64_t kHostileSeed = 20261216;

// Sound tables whose entries claim lengths of up to 2 GiB that the archive does not hold.
std::vector<THostileArchive> HugeClaimsBatch();
