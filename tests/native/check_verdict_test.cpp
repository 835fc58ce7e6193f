// `dtpack check` and the installer's check before the first write judge every archive of the
// hostile batch alike: both sound, or both broken, at the same first entry where both name one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/hostile_batch.h"
#include "common/memory_source.h"
#include "dtpack/cli.h"
#include "engine/archive_format.h"

namespace fs = std::filesystem;

namespace {

struct TVerdict {
    bool Broken = false;
    std::optional<std::size_t> FirstBadEntry;  // from 0, where the verdict names one
};

// What the installer's run makes of the archive before it writes anything: the table refused, or
// the first entry whose block it cannot read whole.
TVerdict InstallerVerdict(const std::string& bytes) {
    MemorySource source(bytes);
    const TArchiveCheck check = CheckArchive(source);
    return {check.Table.FormatError || check.BadEntry.has_value(), check.BadEntry};
}

// What `dtpack check` prints of the same: the lines that say the installer refuses the archive or
// stops before its first write. Its other findings (a table cut short, a path it would not store)
// do not stop the installer's check.
TVerdict DtpackVerdict(const fs::path& archive, std::string& output) {
    std::ostringstream out, err;
    const int status = dtpack::RunDtpack({"check", archive.string()}, out, err);
    output = out.str() + err.str();
    EXPECT_TRUE(status == 0 || status == 1) << output;
    TVerdict verdict;
    const std::regex stops(R"(: entry (\d+) ".*": .*: the installer stops before it writes any file$)");
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.ends_with(": the installer refuses the archive")) verdict.Broken = true;
        if (std::regex_search(line, match, stops)) {
            verdict.Broken = true;
            if (!verdict.FirstBadEntry) verdict.FirstBadEntry = std::stoul(match[1]) - 1;
        }
    }
    return verdict;
}

class CheckVerdict : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("check_verdict_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Returns the number of broken archives, so a batch that breaks nothing shows.
    int JudgeAll(const std::vector<THostileArchive>& batch) {
        int broken = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            SCOPED_TRACE("archive " + std::to_string(i) + ", " + batch[i].Name);
            const fs::path file = dir_ / (std::to_string(i) + ".dt");
            std::ofstream(file, std::ios::binary) << batch[i].Bytes;
            std::string output;
            const TVerdict installer = InstallerVerdict(batch[i].Bytes);
            const TVerdict dtpack = DtpackVerdict(file, output);
            EXPECT_EQ(dtpack.Broken, installer.Broken) << output;
            if (dtpack.FirstBadEntry && installer.FirstBadEntry) {
                EXPECT_EQ(*dtpack.FirstBadEntry, *installer.FirstBadEntry) << output;
            }
            // The installer names an entry exactly when dtpack does.
            EXPECT_EQ(dtpack.FirstBadEntry.has_value(), installer.FirstBadEntry.has_value()) << output;
            broken += installer.Broken;
            fs::remove(file);
        }
        return broken;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(CheckVerdict, HostileBatchIsJudgedAlike) {
    const std::vector<THostileArchive> batch = HostileBatch(kHostileSeed);
    const int broken = JudgeAll(batch);
    EXPECT_GT(broken, 0);
    EXPECT_LT(broken, static_cast<int>(batch.size()));
}

TEST_F(CheckVerdict, HugeClaimsAreJudgedAlike) {
    EXPECT_GT(JudgeAll(HugeClaimsBatch()), 0);
}
