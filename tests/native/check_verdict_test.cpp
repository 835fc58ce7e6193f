// `dtpack check` and the installer's check before the first write judge every archive of the
// hostile batch alike: both sound, or both broken, at the same first entry where both name one.
#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/hostile_batch.h"
#include "common/memory_source.h"
#include "dtpack/target_clash.h"
#include "dtpack_fixture.h"
#include "engine/archive_format.h"
#include "engine/archive_verdict.h"

namespace {

struct TVerdict {
    bool Broken = false;
    std::optional<std::size_t> FirstBadEntry;  // from 0, where the verdict names one
};

// What the installer's run makes of the archive before it writes anything, its macros left as
// they are stored.
TVerdict InstallerVerdict(const std::string& bytes) {
    MemorySource source(bytes);
    TRunTargets targets;
    TRunPlace place{targets, 0, [](const std::string& path) { return dtpack::ModelledPath(path, 0); }};
    const TArchiveVerdict verdict =
        JudgeArchiveEntries(ReadTableAndBlocks(source), "a.dt", [](const std::string& f) { return f; }, place);
    return {!verdict.Message.empty(), verdict.Entry};
}

// What `dtpack check` prints of the same: its line that says the installer refuses the archive or
// stops at an entry before its first write. Its other findings (a path it would not store) do not
// stop the installer.
TVerdict DtpackVerdict(const std::string& checkOutput) {
    TVerdict verdict;
    const std::regex stops(R"(: the installer (refuses the archive|stops at entry (\d+) ".*"), before it writes any file, with the message: )");
    std::istringstream lines(checkOutput);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, stops)) continue;
        EXPECT_FALSE(verdict.Broken) << "two verdicts: " << checkOutput;
        verdict.Broken = true;
        if (match[2].matched) verdict.FirstBadEntry = std::stoul(match[2]) - 1;
    }
    return verdict;
}

class CheckVerdict : public Dtpack {
protected:
    // Returns the number of broken archives, so a batch that breaks nothing shows.
    int JudgeAll(const std::vector<THostileArchive>& batch) {
        int broken = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            SCOPED_TRACE("archive " + std::to_string(i) + ", " + batch[i].Name);
            const std::string file = P(std::to_string(i) + ".dt");
            WriteAll(file, batch[i].Bytes);
            const Outcome check = Dt({"check", file});
            EXPECT_TRUE(check.Status == 0 || check.Status == 1) << check.Out << check.Err;
            const TVerdict installer = InstallerVerdict(batch[i].Bytes);
            const TVerdict dtpack = DtpackVerdict(check.Out);
            EXPECT_EQ(dtpack.Broken, installer.Broken) << check.Out;
            // The installer names an entry exactly when dtpack does, and the same one.
            EXPECT_EQ(dtpack.FirstBadEntry, installer.FirstBadEntry) << check.Out;
            broken += installer.Broken;
            fs::remove(file);
        }
        return broken;
    }
};

}  // namespace

TEST_F(CheckVerdict, HostileBatchIsJudgedAlike) {
    const std::vector<THostileArchive> batch = HostileBatch(kHostileSeed);
    const int broken = JudgeAll(batch);
    std::printf("hostile archives: %zu judged, %d broken\n", batch.size(), broken);
    EXPECT_GT(broken, 0);
    EXPECT_LT(broken, static_cast<int>(batch.size()));
}

TEST_F(CheckVerdict, HugeClaimsAreJudgedAlike) { EXPECT_GT(JudgeAll(HugeClaimsBatch()), 0); }
