/*
 * Tests sealing a release folder: seal writes the SHA-256 sums of its archives and, given a key, a
 * signature over those sums, and verify judges the folder against both. The results are compared
 * with sha256sum and openssl in both directions, so the files stay readable by standard tools.
 * Most tests seal a good folder, spoil one thing and read the exit status and message. The pass
 * phrase tests run the built program instead of calling it in-process, because they depend on
 * whether it has a terminal.
 */
#include "dtpack_fixture.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "common/archive_bytes.h"

namespace {

class DtpackSeal : public Dtpack {
protected:
    // Each test starts unsealed, with two archives and two P-256 key pairs: "vendor" signs and
    // "other" stands for a stranger. The base SetUp must run first, since it makes the folder all
    // these paths lie in. The 3000 bytes of 'w' give the cases below room to damage data well past
    // the table.
    void SetUp() override {
        Dtpack::SetUp();
        RequireTool("openssl");
        fs::create_directories(Path("release"));
        WriteAll(Path("release/UpdatesMap.dt"), SoundArchive({{"%InstallDir%\\a.txt", "map bytes"}}).Bytes());
        WriteAll(Path("release/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\b.txt", std::string(3000, 'w')}}).Bytes());
        ASSERT_EQ(Shell("openssl ecparam -name prime256v1 -genkey -noout -out vendor.pem && "
                        "openssl ec -in vendor.pem -pubout -out vendor-public.pem && "
                        "openssl ecparam -name prime256v1 -genkey -noout -out other.pem && "
                        "openssl ec -in other.pem -pubout -out other-public.pem").Status, 0);
    }
    // The key is a file name inside the test's folder. An empty name leaves out --key, which is
    // how a build without a key is imitated.
    Outcome Verify(const std::string& key = "") {
        std::vector<std::string> args = {"verify", P("release")};
        if (!key.empty()) args.insert(args.end(), {"--key", P(key)});
        return Dt(args);
    }
};

}  // namespace

TEST_F(DtpackSeal, SealAgreesWithSha256sumAndOpenssl) {
    RequireTool("sha256sum");
    const Outcome sealed = Dt({"seal", P("release"), "--key", P("vendor.pem")});
    ASSERT_EQ(sealed.Status, 0) << sealed.Err;
    const std::string sums = ReadAll(Path("release/SHA256SUMS"));
    const Outcome reference = Shell("cd release && sha256sum UpdatesMap.dt UpdatesWork.dt");
    // The sums must equal sha256sum's output byte for byte, including the order of the lines.
    EXPECT_EQ(sums, reference.Out);
    const Outcome checked = Shell("cd release && sha256sum -c SHA256SUMS");
    EXPECT_EQ(checked.Status, 0) << checked.Out;
    EXPECT_EQ(checked.Out, "UpdatesMap.dt: OK\nUpdatesWork.dt: OK\n");
    const Outcome signature = Shell("openssl dgst -sha256 -verify vendor-public.pem -signature release/SHA256SUMS.sig "
                                    "release/SHA256SUMS");
    EXPECT_EQ(signature.Status, 0) << signature.Out;
    EXPECT_EQ(signature.Out, "Verified OK\n");
    EXPECT_NE(Shell("openssl dgst -sha256 -verify other-public.pem -signature release/SHA256SUMS.sig "
                    "release/SHA256SUMS").Status, 0);

    // And the other way: a seal made by the standard tools alone is one dtpack verifies.
    ASSERT_EQ(Shell("cd release && rm SHA256SUMS* && sha256sum -b UpdatesWork.dt UpdatesMap.dt > SHA256SUMS && "
                    "openssl dgst -sha256 -sign ../vendor.pem -out SHA256SUMS.sig SHA256SUMS").Status, 0);
    // The sums were written with -b, which marks each name with an asterisk, and with the two
    // archives in reverse order. Verify has to accept both variations, and it still reports
    // UpdatesMap.dt first.
    const Outcome verified = Verify("vendor-public.pem");
    EXPECT_EQ(verified.Status, 0) << verified.Out;
    EXPECT_TRUE(Contains(verified.Out, "UpdatesMap.dt: OK\nUpdatesWork.dt: OK\n")) << verified.Out;
}

TEST_F(DtpackSeal, VerifyJudgesAsTheInstaller) {
    struct Case {
        const char* Why;
        std::string Spoil;  // a shell command run in the release folder after a keyed seal
        const char* Key;
        std::string Says;
    };
    // The two dd commands use notrunc, so they change bytes and keep the file size: one writes a
    // single byte at 100, the other zeroes bytes 1000 to 2999 of a file of just over 3000. The
    // append case changes the size instead. The command "true" leaves the folder as sealed.
    const Case cases[] = {
        {"sound, keyed", "true", "vendor-public.pem", "UpdatesWork.dt: OK"},
        {"sound, unkeyed", "true", "", "UpdatesWork.dt: OK"},
        {"a flipped byte in a data block", "printf 'x' | dd of=UpdatesWork.dt bs=1 seek=100 conv=notrunc", "",
         "UpdatesWork.dt: its SHA-256 differs"},
        {"a zeroed tail", "dd if=/dev/zero of=UpdatesWork.dt bs=1 seek=1000 count=2000 conv=notrunc", "vendor-public.pem",
         "UpdatesWork.dt: its SHA-256 differs"},
        {"a changed size", "printf 'x' >> UpdatesMap.dt", "", "UpdatesMap.dt: its SHA-256 differs"},
        {"an archive not listed", "grep -v Work SHA256SUMS > s && mv s SHA256SUMS", "",
         "UpdatesWork.dt: not covered by the seal"},
        {"signed by another key", "openssl dgst -sha256 -sign ../other.pem -out SHA256SUMS.sig SHA256SUMS",
         "vendor-public.pem", "SHA256SUMS.sig: does not verify"},
        {"no signature", "rm SHA256SUMS.sig", "vendor-public.pem", "SHA256SUMS.sig: missing"},
        {"a truncated signature", "head -c 40 SHA256SUMS.sig > s && mv s SHA256SUMS.sig", "vendor-public.pem",
         "SHA256SUMS.sig: does not verify"},
        {"garbage SHA256SUMS", "echo garbage > SHA256SUMS", "", "SHA256SUMS: not in the format"},
        // A build without a key installs an unsealed update; a keyed build refuses it.
        {"no SHA256SUMS, unkeyed", "rm SHA256SUMS*", "", "UpdatesWork.dt: unsealed"},
        {"no SHA256SUMS, keyed", "rm SHA256SUMS*", "vendor-public.pem", "UpdatesWork.dt: not covered by the seal"},
    };
    for (const Case& c : cases) {
        // Sealing again in each pass replaces the sums and the signature that the last case
        // spoiled. The archives must already be restored by then, or the seal would cover the
        // damaged bytes and verify would find them matching.
        ASSERT_EQ(Dt({"seal", P("release"), "--key", P("vendor.pem")}).Status, 0);
        ASSERT_EQ(Shell("cd release && " + c.Spoil).Status, 0) << c.Why;
        const Outcome run = Verify(c.Key);
        // The expected exit status follows from the expected message: 0 for an intact seal or an
        // unsealed folder without a key, 1 for the rest.
        const bool sound = c.Says == std::string("UpdatesWork.dt: OK") || c.Says == std::string("UpdatesWork.dt: unsealed");
        EXPECT_EQ(run.Status, sound ? 0 : 1) << c.Why << "\n" << run.Out;
        EXPECT_TRUE(Contains(run.Out, c.Says)) << c.Why << "\n" << run.Out;
        // Restore the archives for the next case.
        WriteAll(Path("release/UpdatesMap.dt"), SoundArchive({{"%InstallDir%\\a.txt", "map bytes"}}).Bytes());
        WriteAll(Path("release/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\b.txt", std::string(3000, 'w')}}).Bytes());
    }
}

TEST_F(DtpackSeal, ABrokenArchiveIsNotSealed) {
    // This first seal has no key, so the folder holds sums and no signature. The failed keyed seal
    // below must leave exactly that state.
    ASSERT_EQ(Dt({"seal", P("release")}).Status, 0);
    const std::string before = ReadAll(Path("release/SHA256SUMS"));
    // Twenty bytes end inside the stored path of the first entry, so the table itself is cut.
    WriteAll(Path("release/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\b.txt", "data"}}).CutTo(20).Bytes());
    const Outcome run = Dt({"seal", P("release"), "--key", P("vendor.pem")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "UpdatesWork.dt\" is broken, so it is not sealed")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Nothing was sealed.")) << run.Err;
    EXPECT_EQ(ReadAll(Path("release/SHA256SUMS")), before);
    EXPECT_FALSE(fs::exists(Path("release/SHA256SUMS.sig")));
    // The full listing would also show a temporary file left behind.
    EXPECT_EQ(Listing(Path("release")), (std::vector<std::string>{"SHA256SUMS", "UpdatesMap.dt", "UpdatesWork.dt"}));
}

TEST_F(DtpackSeal, ResealingWithoutAKeyRemovesTheOldSignature) {
    ASSERT_EQ(Dt({"seal", P("release"), "--key", P("vendor.pem")}).Status, 0);
    ASSERT_TRUE(fs::exists(Path("release/SHA256SUMS.sig")));
    // The archives have not changed, so the signature goes because no key was given, not because
    // the sums differ.
    const Outcome run = Dt({"seal", P("release")});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(Contains(run.Out, "SHA256SUMS.sig: removed")) << run.Out;
    EXPECT_FALSE(fs::exists(Path("release/SHA256SUMS.sig")));
}

TEST_F(DtpackSeal, KeysOfAnotherKindAreRefused) {
    // P-384 is also an EC key in valid PEM form, so the refusal has to come from looking at the
    // curve.
    ASSERT_EQ(Shell("openssl ecparam -name secp384r1 -genkey -noout -out p384.pem && "
                    "openssl ec -in p384.pem -pubout -out p384-public.pem").Status, 0);
    const Outcome seal = Dt({"seal", P("release"), "--key", P("p384.pem")});
    EXPECT_EQ(seal.Status, 1);
    EXPECT_TRUE(Contains(seal.Err, "is not a P-256 (prime256v1) EC private key")) << seal.Err;
    EXPECT_FALSE(fs::exists(Path("release/SHA256SUMS")));
    // With a good seal in place, the failure of verify below can come from the key file alone.
    ASSERT_EQ(Dt({"seal", P("release"), "--key", P("vendor.pem")}).Status, 0);
    const Outcome verify = Verify("p384-public.pem");
    EXPECT_EQ(verify.Status, 1);
    EXPECT_TRUE(Contains(verify.Err, "is not a P-256 (prime256v1) EC public key")) << verify.Err;
    const Outcome publicAsPrivate = Dt({"seal", P("release"), "--key", P("vendor-public.pem")});
    EXPECT_EQ(publicAsPrivate.Status, 1);
    EXPECT_TRUE(Contains(publicAsPrivate.Err, "is not a private key in PEM form")) << publicAsPrivate.Err;
}

// A key with a pass phrase, in a job with no terminal to ask on: the failure names the pass phrase.
TEST_F(DtpackSeal, AKeyWithAPassPhraseAndNoTerminalIsNamedAsSuch) {
    RequireTool("setsid");
    ASSERT_EQ(Shell("openssl ec -in vendor.pem -aes256 -passout pass:secret -out locked.pem").Status, 0);
    // setsid starts the program in a new session, which has no controlling terminal, so it cannot
    // ask there either once its input is /dev/null. The -w option waits for the program and
    // returns its exit status. DTPACK_PATH must be a string literal, since it is joined to its
    // neighbours at compile time.
    const Outcome run = Shell("setsid -w '" DTPACK_PATH "' seal release --key locked.pem </dev/null");
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Out, "locked.pem\" is protected by a pass phrase, and none could be read")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Nothing was sealed.")) << run.Out;
    EXPECT_FALSE(fs::exists(Path("release/SHA256SUMS")));
}

namespace {

struct TerminalRun {
    // Stays -1 when the fork fails or the child is ended by a signal.
    int Status = -1;
    int Prompts = 0;
    std::string Screen;
};

// Runs dtpack in `dir` on a terminal of its own (a pseudo-terminal), answering each request for a
// pass phrase with `passPhrase`, and counts the requests.
TerminalRun RunOnTerminal(const fs::path& dir, const std::vector<std::string>& args, const std::string& passPhrase) {
    TerminalRun run;
    int terminal = -1;
    // The child gets the pseudo-terminal as its input, output, error output and controlling
    // terminal; the parent keeps the other end in `terminal`.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return run;
    if (child == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("dtpack"));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // execv returns only on failure. _exit then ends the child at once, without running the
        // exit handlers or flushing the buffers it inherited from the test process.
        if (chdir(dir.c_str()) == 0) execv(DTPACK_PATH, argv.data());
        _exit(127);
    }
    constexpr std::string_view kPrompt = "pass phrase:";
    // Position in Screen just past the last prompt answered. The search runs over the collected
    // text and not over one buffer, so a prompt split between two reads is found, and none is
    // counted twice. The prompt has 12 characters: found at 6, it moves this to 18.
    std::size_t answered = 0;
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 60000) <= 0) break;  // a minute without a word: the run hangs
        char buffer[512];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;  // the terminal's last user is gone
        run.Screen.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t at; (at = run.Screen.find(kPrompt, answered)) != std::string::npos;) {
            answered = at + kPrompt.size();
            ++run.Prompts;
            const std::string line = passPhrase + "\n";
            if (write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        }
    }
    // Closing before the wait matters after a timeout: it hangs up the child's terminal, and the
    // hang-up signal ends a stuck child by default. Otherwise waitpid could block for good.
    close(terminal);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    return run;
}

}  // namespace

// A vendor who seals at a terminal with a key that has a pass phrase types it once.
TEST_F(DtpackSeal, APassPhraseIsAskedForOnceOnATerminal) {
    ASSERT_EQ(Shell("openssl ec -in vendor.pem -aes256 -passout pass:secret -out locked.pem").Status, 0);
    const TerminalRun run = RunOnTerminal(dir_, {"seal", "release", "--key", "locked.pem"}, "secret");
    EXPECT_EQ(run.Status, 0) << run.Screen;
    EXPECT_EQ(run.Prompts, 1) << run.Screen;
    EXPECT_EQ(Shell("openssl dgst -sha256 -verify vendor-public.pem -signature release/SHA256SUMS.sig release/SHA256SUMS")
                  .Status,
              0);
    // A wrong one is asked for once too, and said to be wrong.
    const TerminalRun wrong = RunOnTerminal(dir_, {"seal", "release", "--key", "locked.pem"}, "guess");
    EXPECT_EQ(wrong.Status, 1) << wrong.Screen;
    // A second prompt here would mean that the program asks again after a wrong answer.
    EXPECT_EQ(wrong.Prompts, 1) << wrong.Screen;
    EXPECT_TRUE(Contains(wrong.Screen, "the one given does not open it")) << wrong.Screen;
}
