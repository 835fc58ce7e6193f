// The run of a setup.exe that carries its update (a bundle made by dtpack's own code from the
// program as built): it installs what it carries as from files beside it, reads nothing beside it,
// holds itself for the whole run, and a bundle cut short or altered stops it before the first write.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/archive_bytes.h"
#include "dtpack/cli.h"
#include "engine/bundle_format.h"
#include "engine/run_context.h"
#include "engine/run_log.h"
#include "engine/run_update_win.h"
#include "engine/seal_list.h"
#include "engine/sha256_win.h"
#include "global/folders_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "support/bundle_files.h"
#include "support/process.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "support/unix_shell.h"

namespace {

const TEntries kMap = {{"%InstallDir%\\map.txt", "map from the bundle"}, {"%InstallDir%\\Data\\legend.txt", "legend"}};
const TEntries kWork = {{"%InstallDir%\\work.txt", "work from the bundle"}};

// The archive lines of the run's log.
class TArchiveLog final : public IRunLog {
public:
    std::vector<std::string> Lines;
    void ArchiveChecked(const std::string& archive, const std::string& error) override {
        Lines.push_back("checked " + archive + (error.empty() ? "" : ": " + error));
    }
    void ArchiveAbsent(const std::string& archive) override { Lines.push_back("absent " + archive); }
    void SealRefused(const std::string& archive, const std::string& error, const std::string& reason) override {
        Lines.push_back("checked " + archive + ": " + error + " (" + reason + ")");
    }
    void Entry(const std::string&, TEntryAction) override {}
    void RecordPlaceRefused(const std::string&) override {}
    void Error(const std::string&) override {}
};

std::string SealOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list;
    for (const auto& [name, bytes] : files)
        list += SealLine(Sha256Of(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), name);
    return list;
}

class BundleRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& dir : {source, release, install}) CreateDirectoryW(Widen(dir).c_str(), nullptr);
        run.SourceDir = source;
        run.BundlePath = Bundle();
        run.Log = &log;
        host.InstallPath = install;
    }
    void TearDown() override {
        EXPECT_EQ(TemporaryFilesBelow(folder.Path()), std::vector<std::string>{});
        EXPECT_EQ(StagingFoldersBelow(folder.Path()), std::vector<std::string>{});
    }

public:  // the cases of the table use these
    std::string Bundle() const { return source + "\\Update.exe"; }
    std::string Carried(const char* name) const { return Bundle() + "\\" + name; }
    void Release(const char* name, const std::string& bytes) { WriteTestFile(release + "\\" + name, bytes); }
    void ReleaseBoth() {
        Release("UpdatesMap.dt", SoundArchive(kMap).Bytes());
        Release("UpdatesWork.dt", SoundArchive(kWork).Bytes());
    }
    // Both archives and their seal, or with `workListedAs` another archive's line for the second.
    void ReleaseSealed(const TEntries& workListedAs = kWork) {
        ReleaseBoth();
        Release("SHA256SUMS", SealOf({{"UpdatesMap.dt", SoundArchive(kMap).Bytes()},
                                      {"UpdatesWork.dt", SoundArchive(workListedAs).Bytes()}}));
    }
    // The bundle of the release at `path`, as the program the run stands for was loaded from it.
    void MakeRunBundle(const std::string& path) {
        MakeBundle(release, path);
        run.BundleDescriptor = EncodeBundleDescriptor(BundleLayoutOf(path).Descriptor);
    }
    const TBundlePart& Part(const TBundleLayout& layout, std::string_view name) const {
        return *FindBundlePart(layout.Descriptor, name);
    }

    struct TDtpackRun {
        int Status;
        std::string Out, Err;
    };
    // dtpack's own command, in this process.
    static TDtpackRun Dtpack(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = dtpack::RunDtpack(args, out, err, {});
        return {status, out.str(), err.str()};
    }

protected:
    void ExpectInstalled() {
        EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete) << (host.ErrorBoxes.empty() ? "" : host.ErrorBoxes[0].second);
        EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "map from the bundle");
        EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\Data\\legend.txt"), "legend");
        EXPECT_EQ(ReadBytes(install + "\\VelmoraWork\\work.txt"), "work from the bundle");
    }
    void ExpectStoppedUnchanged(const std::string& message) {
        EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Failed);
        EXPECT_EQ(host.ErrorBoxes, (std::vector<std::pair<std::string, std::string>>{{"Ошибка", message}}));
        EXPECT_FALSE(FileExists(install + "\\VelmoraMap")) << "something was written";
        EXPECT_FALSE(FileExists(install + "\\VelmoraWork")) << "something was written";
    }
    static bool FileExists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

    TempFolder folder;
    std::string source = folder / "Загрузки";
    std::string release = folder / "release";
    std::string install = folder / "install";
    TRunContext run;
    TScriptedHost host;
    TArchiveLog log;
};

// Files planted beside the bundle (a downloads folder holds anything) are never read: neither
// archives nor a seal that would refuse the carried ones.
TEST_F(BundleRunTest, InstallsWhatItCarriesAndNothingBesideIt) {
    ReleaseBoth();
    MakeRunBundle(Bundle());
    WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive({{"%InstallDir%\\map.txt", "planted"}}).Bytes());
    WriteTestFile(source + "\\UpdatesWork.dt", SoundArchive({{"%InstallDir%\\planted.txt", "planted"}}).Bytes());
    WriteTestFile(source + "\\SHA256SUMS", std::string(64, '0') + "  UpdatesMap.dt\n");
    ExpectInstalled();
    EXPECT_FALSE(FileExists(install + "\\VelmoraWork\\planted.txt"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"checked " + Carried("UpdatesMap.dt"), "checked " + Carried("UpdatesWork.dt")}));
}

// From its start to its end the run holds the bundle: no one can write, replace or remove it.
TEST_F(BundleRunTest, HoldsItselfAgainstWritesAndDeletesForTheWholeRun) {
    ReleaseBoth();
    MakeRunBundle(Bundle());
    int tries = 0;
    host.OnCaption = [&](const std::string&) {
        ++tries;
        const HANDLE writer = CreateFileW(Widen(Bundle()).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "the bundle could be opened for writing during the run";
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(Widen(Bundle()).c_str())) << "the bundle could be deleted during the run";
    };
    ExpectInstalled();
    EXPECT_EQ(tries, 3);
}

TEST_F(BundleRunTest, ABundleOfOneArchiveInstallsItAndSaysTheOtherIsAbsent) {
    Release("UpdatesWork.dt", SoundArchive(kWork).Bytes());
    MakeRunBundle(Bundle());
    WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive(kMap).Bytes());  // beside it: not read
    EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
    EXPECT_EQ(ReadBytes(install + "\\VelmoraWork\\work.txt"), "work from the bundle");
    EXPECT_FALSE(FileExists(install + "\\VelmoraMap"));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"absent " + Carried("UpdatesMap.dt"), "checked " + Carried("UpdatesWork.dt")}));
}

// The seal it carries is judged as one beside the archives: a sound one installs, one whose line
// differs from an archive stops the run naming that archive.
TEST_F(BundleRunTest, TheSealItCarriesIsJudged) {
    ReleaseSealed();
    MakeRunBundle(Bundle());
    ExpectInstalled();

    RemoveTree(install);
    CreateDirectoryW(Widen(install).c_str(), nullptr);
    host.ErrorBoxes.clear();
    ReleaseSealed(kMap);
    MakeRunBundle(Bundle());
    ExpectStoppedUnchanged(texts::ArchiveDamaged(Carried("UpdatesWork.dt")));
}

// A seal made before an archive changed: dtpack bundle refuses it, naming the mend and the message
// every run of such a bundle stops with; the run of one made anyway stops with that message.
TEST_F(BundleRunTest, BundleRefusesAStaleSealWithTheMessageTheRunGives) {
    ReleaseSealed(kMap);
    const TDtpackRun refused =
        Dtpack({"bundle", "--setup", driver::SiblingPath("setup.exe"), "--out", Bundle(), release});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("the seal was made before UpdatesWork.dt changed: run dtpack seal again"), std::string::npos)
        << refused.Err;
    EXPECT_FALSE(FileExists(Bundle()));
    const std::string message = texts::ArchiveDamaged(Carried("UpdatesWork.dt"));
    EXPECT_NE(refused.Err.find("with the message: " + message), std::string::npos) << refused.Err;
    MakeRunBundle(Bundle());
    ExpectStoppedUnchanged(message);
}

// A user may rename the running program's file and put another bundle (another release, its own
// payload) at its path before the run opens it: that file is not the program Windows checked, and
// the run takes nothing from it.
TEST_F(BundleRunTest, AnotherBundleAtTheProgramsPathBringsNothingIn) {
    ReleaseBoth();
    MakeRunBundle(Bundle());
    Release("UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "planted"}}).Bytes());
    MakeBundle(release, Bundle());
    ExpectStoppedUnchanged(texts::ArchiveDamaged(Bundle()));
    EXPECT_EQ(log.Lines, std::vector<std::string>{"checked " + Bundle() + ": " + texts::ArchiveDamaged(Bundle())});
}

// A broken download: each damage is found before the first write, the message naming the part
// it lies in, or the bundle itself where its image or descriptor is damaged.
struct TDamage {
    const char* Name;
    std::function<void(BundleRunTest&, const TBundleLayout&)> Damage;
    std::function<std::string(const BundleRunTest&)> Concerned;
};

class BundleDamage : public BundleRunTest, public ::testing::WithParamInterface<TDamage> {};

TEST_P(BundleDamage, StopsTheRunBeforeTheFirstWrite) {
    ReleaseSealed();
    MakeRunBundle(Bundle());
    GetParam().Damage(*this, BundleLayoutOf(Bundle()));
    const std::string message = texts::ArchiveDamaged(GetParam().Concerned(*this));
    // What dtpack says of the file is what the run does with it, message for message.
    const TDtpackRun checked = Dtpack({"check", Bundle()});
    EXPECT_EQ(checked.Status, 1);
    EXPECT_NE(checked.Out.find("with the message: " + message), std::string::npos) << checked.Out;
    ExpectStoppedUnchanged(message);
    EXPECT_EQ(log.Lines, std::vector<std::string>{"checked " + GetParam().Concerned(*this) + ": " + message});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BundleDamage,
    ::testing::Values(
        TDamage{"CutShortInTheLastArchive",
                [](BundleRunTest& t, const TBundleLayout& b) {
                    const TBundlePart& work = t.Part(b, "UpdatesWork.dt");
                    CutFileTo(t.Bundle(), work.Offset + work.Size - 1);
                },
                [](const BundleRunTest& t) { return t.Carried("UpdatesWork.dt"); }},
        TDamage{"CutShortAtTheEndOfTheImage",
                [](BundleRunTest& t, const TBundleLayout& b) { CutFileTo(t.Bundle(), b.Descriptor.ImageEnd); },
                [](const BundleRunTest& t) { return t.Carried("UpdatesMap.dt"); }},
        TDamage{"OneByteLonger",
                [](BundleRunTest& t, const TBundleLayout& b) {
                    CutFileTo(t.Bundle(), b.Descriptor.BundleEnd + 1);
                },
                [](const BundleRunTest& t) { return t.Bundle(); }},
        TDamage{"AByteOfTheFirstArchive",
                [](BundleRunTest& t, const TBundleLayout& b) { FlipByteAt(t.Bundle(), t.Part(b, "UpdatesMap.dt").Offset + 10); },
                [](const BundleRunTest& t) { return t.Carried("UpdatesMap.dt"); }},
        TDamage{"TheLastByteOfTheSecondArchive",
                [](BundleRunTest& t, const TBundleLayout& b) {
                    const TBundlePart& work = t.Part(b, "UpdatesWork.dt");
                    FlipByteAt(t.Bundle(), work.Offset + work.Size - 1);
                },
                [](const BundleRunTest& t) { return t.Carried("UpdatesWork.dt"); }},
        TDamage{"AByteOfTheSealList",
                [](BundleRunTest& t, const TBundleLayout& b) { FlipByteAt(t.Bundle(), t.Part(b, "SHA256SUMS").Offset); },
                [](const BundleRunTest& t) { return t.Carried("SHA256SUMS"); }},
        TDamage{"AByteOfTheProgramsCode",
                [](BundleRunTest& t, const TBundleLayout& b) { FlipByteAt(t.Bundle(), b.Descriptor.ImageEnd / 2); },
                [](const BundleRunTest& t) { return t.Bundle(); }},
        TDamage{"ThePlaceOfAPartInTheDescriptor",
                [](BundleRunTest& t, const TBundleLayout& b) { FlipByteAt(t.Bundle(), *b.Layout.DescriptorAt + 64 + 24); },
                [](const BundleRunTest& t) { return t.Bundle(); }},
        TDamage{"TheDigestOfAPartInTheDescriptor",
                [](BundleRunTest& t, const TBundleLayout& b) { FlipByteAt(t.Bundle(), *b.Layout.DescriptorAt + 64 + 40); },
                [](const BundleRunTest& t) { return t.Bundle(); }},
        TDamage{"TheDescriptorsOwnDigest",
                [](BundleRunTest& t, const TBundleLayout& b) {
                    FlipByteAt(t.Bundle(), *b.Layout.DescriptorAt + kBundleDigestAt);
                },
                [](const BundleRunTest& t) { return t.Bundle(); }},
        TDamage{"ThePaddingAfterTheLastPart",
                [](BundleRunTest& t, const TBundleLayout& b) { FlipByteAt(t.Bundle(), b.Descriptor.BundleEnd - 1); },
                [](const BundleRunTest& t) { return t.Bundle(); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Signed after bundling with a certificate made for the test: the signature covers the update,
// so one byte of it altered afterwards fails Windows' check of the signature, and the run refuses.
TEST_F(BundleRunTest, ASignatureMadeAfterBundlingCoversTheUpdate) {
    SKIP_WITHOUT_UNIX_SIDE();
    ReleaseBoth();
    MakeRunBundle(source + "\\unsigned.exe");
    const std::string sign = SIGN_SETUP_SCRIPT;
    const TUnixShellRun signedRun = RunUnixShell(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=throwaway -keyout t.key -out t.pem "
        "-addext keyUsage=critical,digitalSignature -addext extendedKeyUsage=codeSigning 2>/dev/null && "
        "bash '" + sign + "' --ca t.pem t.pem t.key unsigned.exe Update.exe >/dev/null && "
        "osslsigncode verify -CAfile t.pem -in Update.exe >/dev/null",
        source);
    ASSERT_EQ(signedRun.Status, 0) << signedRun.Output;
    ASSERT_GT(FileSize(Bundle()), FileSize(source + "\\unsigned.exe"));
    ExpectInstalled();

    RemoveTree(install);
    CreateDirectoryW(Widen(install).c_str(), nullptr);
    const TBundleLayout layout = BundleLayoutOf(Bundle());
    FlipByteAt(Bundle(), Part(layout, "UpdatesWork.dt").Offset + 5);
    const TUnixShellRun verify = RunUnixShell("osslsigncode verify -CAfile t.pem -in Update.exe >/dev/null 2>&1", source);
    EXPECT_NE(verify.Status, 0) << "the signature still verifies with a byte of the update altered";
    EXPECT_NE(verify.Status, -1) << verify.Output;
    ExpectStoppedUnchanged(texts::ArchiveDamaged(Carried("UpdatesWork.dt")));
}

// A downloads folder with a long Cyrillic name: the bundle is read by its extended-length path.
TEST_F(BundleRunTest, ABundleInAFolderWithALongCyrillicName) {
    std::string longFolder = source;
    while (longFolder.size() < 300) longFolder += "\\Обновление программы";
    ASSERT_TRUE(ForceDirectoriesQuiet(longFolder));
    ReleaseBoth();
    run.SourceDir = longFolder;
    run.BundlePath = longFolder + "\\Update.exe";
    MakeRunBundle(run.BundlePath);
    ExpectInstalled();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"checked " + run.BundlePath + "\\UpdatesMap.dt",
                                                   "checked " + run.BundlePath + "\\UpdatesWork.dt"}));
}

}  // namespace
