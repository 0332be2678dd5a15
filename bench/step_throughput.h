// Each step's conversion alone, in this process: step 1 (references
// decoded, source -> work file) and step 3 (non-members written as
// references, work file -> source) over lines held in memory, for the
// UTF-8 and CP932 byte paths and, beside each, the 16-bit path it stands
// in for. No file is read or written, so these are the conversion's own
// speeds.
#pragma once

#include <cstdint>

namespace refkanji::bench {

// Generates three texts of `bytes` each (mostly ASCII with references,
// mostly Japanese, mixed) and prints the best of `runs` for each step.
void PrintStepThroughput(std::uint64_t bytes, std::uint64_t seed, int runs);

}  // namespace refkanji::bench
