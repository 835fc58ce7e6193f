/*
 * Counts finished bytes and files and redraws one terminal line, no sooner than kQuiet after the
 * start and then at kInterval steps. Both counts pass through AddBytes, which decides whether a
 * redraw is due.
 */
#include "dtpack/progress.h"

#include <string>

namespace dtpack {

namespace {

// One decimal, without the locale: "12.3 MiB".
std::string Mebibytes(std::uint64_t bytes) {
    // Truncated, not rounded: 1,600,000 bytes give 15 tenths, shown as 1.5 MiB.
    const std::uint64_t tenths = bytes * 10 / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

}  // namespace

Progress::Progress(const ProgressOutput& output, std::uint64_t files, std::uint64_t bytes)
    : output_(output), files_(files), bytes_(bytes) {
    if (output_.Terminal) start_ = output_.Now();
}

Progress::~Progress() {
    if (!showing_) return;
    // Draws the final counts, which kInterval may have held back.
    Update();
    *output_.Terminal << "\n" << std::flush;
}

void Progress::AddBytes(std::uint64_t bytes) {
    bytesDone_ += bytes;
    if (!output_.Terminal) return;
    const auto now = output_.Now();
    if (now - start_ < kQuiet || (showing_ && now - shown_ < kInterval)) return;
    shown_ = now;
    showing_ = true;
    Update();
}

void Progress::FileDone() {
    ++filesDone_;
    AddBytes(0);
}

void Progress::Update() {
    // The figures only grow, so each line covers the one before it.
    *output_.Terminal << "\r" << filesDone_ << " of " << files_ << " files, " << Mebibytes(bytesDone_) << " of "
                      << Mebibytes(bytes_) << std::flush;
}

}  // namespace dtpack
