// Sealed updates through the real program, built without a key (setup.exe) and with one
// (setup_keyed.exe): the seal is made with the vendor's standard tools, sha256sum and openssl.
#include <gtest/gtest.h>

#include <string>

#include "damage_fixture.h"
#include "support/unix_shell.h"

namespace e2e {
namespace {

const std::string kKeys = SEAL_TEST_KEYS;

class Sealed : public Damage {
protected:
    void WriteSoundUpdate() {
        WriteArchive("UpdatesMap.dt", SoundArchive(kMap));
        WriteArchive("UpdatesWork.dt", SoundArchive(kWork));
    }
    // Runs a shell command in the archives' folder; {keys} stands for the folder of the test keys.
    void Shell(std::string script) {
        for (std::size_t at; (at = script.find("{keys}")) != std::string::npos;) script.replace(at, 6, kKeys);
        const TUnixShellRun run = RunUnixShell(script, Folder());
        ASSERT_EQ(run.Status, 0) << script << "\n" << run.Output;
    }
    // As the vendor seals: the sums of both archives, signed with the vendor's private key.
    void Seal() {
        Shell("sha256sum UpdatesMap.dt UpdatesWork.dt > SHA256SUMS && "
              "openssl dgst -sha256 -sign '{keys}/vendor-private.pem' -out SHA256SUMS.sig SHA256SUMS");
    }
    std::string Archive(const char* name) const { return Folder() + "\\" + name; }

    void ExpectInstalled() {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
        ASSERT_TRUE(WaitForPage(Finish));
        EXPECT_TRUE(Shows(std::string(texts::kFinishedOk)));
        EXPECT_EQ(ReadFileText(MapFile("map.txt")), "new map");
        EXPECT_EQ(ReadFileText(MapFile("last.txt")), "new last");
        EXPECT_EQ(ReadFileText(InstallFolder() + "\\VelmoraWork\\Sub\\tail.txt"), "new tail");
        ASSERT_TRUE(WaitForFocusText("Закрыть"));
        driver::Click(VisibleControl("Закрыть"));
        EXPECT_TRUE(EndsWithStatus(0));  // complete
    }
};

TEST_F(Sealed, TheKeyedBuildInstallsASoundSignedUpdate) {
    SKIP_WITHOUT_UNIX_SIDE();
    WriteSoundUpdate();
    ASSERT_NO_FATAL_FAILURE(Seal());
    UseKeyedBuild();
    ExpectInstalled();
}

TEST_F(Sealed, TheUnkeyedBuildInstallsASoundSealedUpdate) {
    SKIP_WITHOUT_UNIX_SIDE();
    WriteSoundUpdate();
    ASSERT_NO_FATAL_FAILURE(Shell("sha256sum UpdatesMap.dt UpdatesWork.dt > SHA256SUMS"));
    ExpectInstalled();
}

TEST_F(Sealed, TheUnkeyedBuildWithoutASealInstallsAsBefore) {
    WriteSoundUpdate();
    ExpectInstalled();
}

enum class TVerdict { Damaged, NotAuthentic };

struct TSealCase {
    const char* Name;
    bool Keyed;
    const char* Spoil;  // run in the archives' folder after a sound, signed seal
    const char* Archive;
    TVerdict Verdict;
    const char* Reason;  // after the verdict in the log
};

class SealStops : public Sealed, public ::testing::WithParamInterface<TSealCase> {};

TEST_P(SealStops, BeforeTheFirstWrite) {
    SKIP_WITHOUT_UNIX_SIDE();
    const TSealCase& c = GetParam();
    WriteSoundUpdate();
    ASSERT_NO_FATAL_FAILURE(Seal());
    ASSERT_NO_FATAL_FAILURE(Shell(c.Spoil));
    if (c.Keyed) UseKeyedBuild();
    const std::string archive = Archive(c.Archive);
    const std::string message =
        c.Verdict == TVerdict::Damaged ? texts::ArchiveDamaged(archive) : texts::ArchiveNotAuthentic(archive);
    const std::string log = Folder() + "\\run.log";
    ExpectStoppedBeforeTheFirstWrite(message, "\"/LOG=" + log + "\"");
    // The log says why, as the vendor's tool does.
    const std::string line = " Архив не прошёл проверку: " + message + " Причина: " + c.Reason + ".\r\n";
    const std::string logged = ReadFileText(log);
    EXPECT_NE(logged.find(line), std::string::npos) << "the log lacks" << line << "it holds:\n" << logged;
}

// A byte inside the last data block; the last bytes zeroed at the same size (a download that was
// preallocated and not finished): the structure stays sound, only the seal sees it.
constexpr const char* kFlipByte =
    "printf X | dd of=UpdatesMap.dt bs=1 seek=$(( $(stat -c %s UpdatesMap.dt) - 2 )) conv=notrunc status=none";
constexpr const char* kZeroTail = "truncate -s -6 UpdatesWork.dt && truncate -s +6 UpdatesWork.dt";
// The reasons the log gives after a verdict.
constexpr const char* kDigestDiffers = "SHA-256 архива не совпадает с указанным в SHA256SUMS";
constexpr const char* kNotListed = "архив не указан в SHA256SUMS";
constexpr const char* kSignatureInvalid = "подпись SHA256SUMS.sig не подтверждается ключом программы";

INSTANTIATE_TEST_SUITE_P(
    Cases, SealStops,
    ::testing::Values(
        TSealCase{"FlippedByteKeyed", true, kFlipByte, "UpdatesMap.dt", TVerdict::Damaged, kDigestDiffers},
        TSealCase{"FlippedByteUnkeyed", false, kFlipByte, "UpdatesMap.dt", TVerdict::Damaged, kDigestDiffers},
        TSealCase{"ZeroedTailKeyed", true, kZeroTail, "UpdatesWork.dt", TVerdict::Damaged, kDigestDiffers},
        TSealCase{"ZeroedTailUnkeyed", false, kZeroTail, "UpdatesWork.dt", TVerdict::Damaged, kDigestDiffers},
        TSealCase{"ChangedSize", false, "printf X >> UpdatesWork.dt", "UpdatesWork.dt", TVerdict::Damaged,
                  kDigestDiffers},
        TSealCase{"ArchiveNotListedUnkeyed", false, "grep -v Work SHA256SUMS > s && mv s SHA256SUMS", "UpdatesWork.dt",
                  TVerdict::NotAuthentic, kNotListed},
        TSealCase{"ArchiveNotListedKeyed", true,
                  "grep -v Work SHA256SUMS > s && mv s SHA256SUMS && "
                  "openssl dgst -sha256 -sign '{keys}/vendor-private.pem' -out SHA256SUMS.sig SHA256SUMS",
                  "UpdatesWork.dt", TVerdict::NotAuthentic, kNotListed},
        TSealCase{"SignedByAnotherKey", true,
                  "openssl dgst -sha256 -sign '{keys}/other-private.pem' -out SHA256SUMS.sig SHA256SUMS",
                  "UpdatesMap.dt", TVerdict::NotAuthentic, kSignatureInvalid},
        TSealCase{"NoSignature", true, "rm SHA256SUMS.sig", "UpdatesMap.dt", TVerdict::NotAuthentic,
                  "нет файла SHA256SUMS.sig"},
        TSealCase{"NoSealAtAllKeyed", true, "rm SHA256SUMS SHA256SUMS.sig", "UpdatesMap.dt", TVerdict::NotAuthentic,
                  "нет файла SHA256SUMS"},
        TSealCase{"TruncatedSignature", true, "head -c 40 SHA256SUMS.sig > s && mv s SHA256SUMS.sig", "UpdatesMap.dt",
                  TVerdict::NotAuthentic, kSignatureInvalid},
        TSealCase{"GarbageSumsUnkeyed", false, "echo garbage > SHA256SUMS", "UpdatesMap.dt", TVerdict::NotAuthentic,
                  "строка файла SHA256SUMS не в формате sha256sum, из него ничего не читается"},
        TSealCase{"ArchiveNamedTwiceUnkeyed", false, "grep Work SHA256SUMS > s && cat s >> SHA256SUMS", "UpdatesMap.dt",
                  TVerdict::NotAuthentic, "файл SHA256SUMS называет один файл дважды, из него ничего не читается"},
        TSealCase{"SumsTooLargeKeyed", true, "head -c 65537 /dev/zero | tr '\\0' '\\n' >> SHA256SUMS", "UpdatesMap.dt",
                  TVerdict::NotAuthentic, "файл SHA256SUMS больше 64 КиБ, из него ничего не читается"},
        TSealCase{"SumsEditedAfterSigning", true, "sha256sum SHA256SUMS.sig >> SHA256SUMS", "UpdatesMap.dt",
                  TVerdict::NotAuthentic, kSignatureInvalid}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
