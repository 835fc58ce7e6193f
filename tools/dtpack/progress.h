// The progress of a long create on a terminal: files and bytes done, one line updated in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>

namespace dtpack {

struct ProgressOutput {
    // The terminal to show progress on; nothing is shown without one (output to a file or a pipe).
    std::ostream* Terminal = nullptr;
    std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;
};

class Progress {
public:
    // Nothing shows during the first second: a quick create prints nothing extra.
    static constexpr std::chrono::milliseconds kQuiet{1000};
    static constexpr std::chrono::milliseconds kInterval{100};

    Progress(const ProgressOutput& output, std::uint64_t files, std::uint64_t bytes);
    // Ends the line, so that what follows (an error, the summary) starts on its own.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void AddBytes(std::uint64_t bytes);
    void FileDone();

private:
    void Update();

    ProgressOutput output_;
    std::chrono::steady_clock::time_point start_, shown_;
    std::uint64_t files_, bytes_;
    std::uint64_t filesDone_ = 0, bytesDone_ = 0;
    bool showing_ = false;
};

}  // namespace dtpack
