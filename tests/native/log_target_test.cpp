// Whether the file at a /LOG= path may become the log: judged from what its handle tells (link,
// names, size) and its first bytes, before a byte of it changes.
#include <gtest/gtest.h>

#include <string>

#include "app/log_target.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kOurs = kMark + "2025-03-14 09:12:01 Запуск: \"C:\\Updates\\setup.exe\" /S\r\n";

struct TCase {
    const char* Name;
    bool ReparsePoint;
    std::uint32_t Links;
    std::string Bytes;  // the whole file; its size is theirs, the head the first LogHeadLength()
    TLogTargetVerdict Verdict;
};

const TCase kCases[] = {
    {"a file just created, or an empty one", false, 1, "", TLogTargetVerdict::Take},
    {"a log this program wrote", false, 1, kOurs + "2025-03-14 09:12:02 Итог: ...\r\n", TLogTargetVerdict::Take},
    {"a log of only its first line", false, 1, kOurs, TLogTargetVerdict::Take},
    {"a log cut right after the start word", false, 1, kMark + "2025-03-14 09:12:01 Запуск: ",
     TLogTargetVerdict::Take},
    // Links of every kind are refused, whatever they lead to.
    {"a symbolic link or junction at the path", true, 1, "", TLogTargetVerdict::Refuse},
    {"a reparse point that holds a log", true, 1, kOurs, TLogTargetVerdict::Refuse},
    {"a second name of an empty file", false, 2, "", TLogTargetVerdict::Refuse},
    {"a second name of one of our logs", false, 2, kOurs, TLogTargetVerdict::Refuse},
    {"one of many names", false, 7, kOurs, TLogTargetVerdict::Refuse},
    {"a file whose last name is being deleted", false, 0, "", TLogTargetVerdict::Refuse},
    // Anything else that is there is somebody's file.
    {"a program", false, 1, std::string("MZ\x90\0\3\0\0\0", 8), TLogTargetVerdict::Refuse},
    {"a text of its own", false, 1, std::string(4096, 'x'), TLogTargetVerdict::Refuse},
    {"one byte", false, 1, "\n", TLogTargetVerdict::Refuse},
    {"our first line without the mark", false, 1, kOurs.substr(kMark.size()), TLogTargetVerdict::Refuse},
    {"the mark alone", false, 1, kMark, TLogTargetVerdict::Refuse},
    {"a UTF-8 text with the mark", false, 1, kMark + "Список дел\r\n", TLogTargetVerdict::Refuse},
    {"a letter where a digit belongs", false, 1, kMark + "2025-O3-14 09:12:01 Запуск: x", TLogTargetVerdict::Refuse},
    {"another separator in the date", false, 1, kMark + "2025/03/14 09:12:01 Запуск: x", TLogTargetVerdict::Refuse},
    {"no blank after the time", false, 1, kMark + "2025-03-14 09:12:01Запуск: x", TLogTargetVerdict::Refuse},
    {"another first line of ours", false, 1, kMark + "2025-03-14 09:12:01 Ошибка: x", TLogTargetVerdict::Refuse},
    {"the start word cut short", false, 1, kMark + "2025-03-14 09:12:01 Запуск", TLogTargetVerdict::Refuse},
    {"the start word in another case", false, 1, kMark + "2025-03-14 09:12:01 запуск: x", TLogTargetVerdict::Refuse},
};

}  // namespace

TEST(LogTarget, IsTakenOnlyWhenItIsAPlainFileWithNothingToLoseOrOneOfOurLogs) {
    for (const TCase& c : kCases) {
        const std::string head = c.Bytes.substr(0, LogHeadLength());
        const TLogTargetFacts facts{c.ReparsePoint, c.Links, c.Bytes.size(), head};
        EXPECT_EQ(JudgeLogTarget(facts), c.Verdict) << c.Name;
    }
}

// The head read is long enough to tell: the mark, the date and time, and "Запуск: " in UTF-8.
TEST(LogTarget, HeadCoversTheWholeStartOfTheFirstLine) {
    EXPECT_EQ(LogHeadLength(), std::string("\xEF\xBB\xBF" "2025-03-14 09:12:01 Запуск: ").size());
}

// Facts where only the head tells: a file larger than what was read of it is judged by its head.
TEST(LogTarget, AHeadReadShortOfTheStartIsNoLogOfOurs) {
    const std::string head = kOurs.substr(0, LogHeadLength() - 1);
    EXPECT_EQ(JudgeLogTarget({false, 1, 1 << 20, head}), TLogTargetVerdict::Refuse);
    EXPECT_EQ(JudgeLogTarget({false, 1, 1 << 20, kOurs.substr(0, LogHeadLength())}), TLogTargetVerdict::Take);
}
