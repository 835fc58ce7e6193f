#include "app/log_target.h"

#include <string>

#include "global/ui_texts.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// "YYYY-MM-DD HH:MM:SS ": a digit where the pattern has 'D', the character itself elsewhere.
constexpr std::string_view kStampPattern = "DDDD-DD-DD DD:DD:DD ";

std::string StartPrefix() { return texts::LogStart(""); }

bool MatchesStamp(std::string_view text) {
    if (text.size() < kStampPattern.size()) return false;
    for (std::size_t i = 0; i < kStampPattern.size(); ++i) {
        const char c = text[i];
        if (kStampPattern[i] == 'D' ? (c < '0' || c > '9') : c != kStampPattern[i]) return false;
    }
    return true;
}

// The first line of every log TSetupLog writes: the mark, the local date and time, "Запуск: ".
bool IsOurLog(std::string_view head) {
    if (!head.starts_with(kByteOrderMark)) return false;
    head.remove_prefix(kByteOrderMark.size());
    if (!MatchesStamp(head)) return false;
    head.remove_prefix(kStampPattern.size());
    return head.starts_with(StartPrefix());
}

}  // namespace

std::size_t LogHeadLength() { return kByteOrderMark.size() + kStampPattern.size() + StartPrefix().size(); }

TLogTargetVerdict JudgeLogTarget(const TLogTargetFacts& facts) {
    // A link or a second name is refused whatever stands behind it: whoever made it chose the file
    // the log would land on, and can choose another after any look at it.
    if (facts.ReparsePoint || facts.Links != 1) return TLogTargetVerdict::Refuse;
    // An empty file has nothing to lose; a file just created is one.
    if (facts.Size == 0) return TLogTargetVerdict::Take;
    return IsOurLog(facts.Head) ? TLogTargetVerdict::Take : TLogTargetVerdict::Refuse;
}
