// Trees as they are on disk: links, special files, the archive's temporary file, --base and progress.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dtpack/archive_writer.h"
#include "dtpack/pack_error.h"
#include "dtpack/platform.h"
#include "dtpack/tree_entries.h"
#include "dtpack/temp_file.h"
#include "native/dtpack_fixture.h"

// Each case plants one bad item at app/odd in an otherwise good tree and expects the whole create
// to fail with status 1, an error that quotes the item's path, and no archive.
TEST_F(Dtpack, TreesRefuseWhatIsNeitherAFileNorAFolderNamingIt) {
    struct Case {
        std::string Name;
        std::function<void()> Plant;  // puts the offending item at app/odd
        bool FollowLinks;
        std::string Reason;
    };
    // Without --follow-links a link is refused whatever it points at, so those two cases use
    // targets inside the tree. With the option the target decides: missing, outside the tree, or a
    // folder that contains the link itself, which would make the walk endless. The pipe is refused
    // for its file type.
    const Case cases[] = {
        {"file link", [&] { fs::create_symlink(Path("app/a.txt"), Path("app/odd")); }, false, "is a symbolic link"},
        {"folder link", [&] { fs::create_directory_symlink(Path("app/sub"), Path("app/odd")); }, false, "is a symbolic link"},
        {"dangling link", [&] { fs::create_symlink(Path("app/none"), Path("app/odd")); }, true, "leads nowhere"},
        {"file link out", [&] { fs::create_symlink(Path("outside.txt"), Path("app/odd")); }, true, "outside the tree"},
        {"folder link out", [&] { fs::create_directory_symlink(dir_, Path("app/odd")); }, true, "outside the tree"},
        {"relative link out", [&] { fs::create_symlink("../outside.txt", Path("app/odd")); }, true, "outside the tree"},
        {"loop", [&] { fs::create_directory_symlink(Path("app"), Path("app/odd")); }, true, "holds it"},
        {"pipe", [&] { ASSERT_EQ(mkfifo(Path("app/odd").c_str(), 0600), 0); }, false, "neither a regular file nor a folder"},
    };
    for (const Case& c : cases) {
        // Clearing the whole folder removes the previous case's app/odd; creating a link or pipe
        // over a name that still exists would fail.
        fs::remove_all(dir_);
        WriteAll(Path("app/a.txt"), "a");
        WriteAll(Path("app/sub/b.txt"), "b");
        WriteAll(Path("outside.txt"), "secret");
        // Runs after the files are written, since the item goes into app and some cases link to
        // outside.txt. The ASSERT in the pipe case returns from its lambda alone, so the loop
        // would still go on to the create.
        c.Plant();
        std::vector<std::string> args = {"create", P("out.dt"), "--tree", P("app"), "--prefix", "%InstallDir%"};
        if (c.FollowLinks) args.push_back("--follow-links");
        const Outcome run = Dt(args);
        EXPECT_EQ(run.Status, 1) << c.Name;
        // The quoted path must be followed directly by "is", which ties the reason to the planted
        // item rather than to the link's target.
        EXPECT_PRED2(Contains, run.Err, "\"" + P("app/odd") + "\" is ") << c.Name;
        EXPECT_PRED2(Contains, run.Err, c.Reason) << c.Name;
        EXPECT_PRED2(Contains, run.Err, "No archive was written.") << c.Name;
        EXPECT_FALSE(fs::exists(Path("out.dt"))) << c.Name;
    }
}

TEST_F(Dtpack, FollowLinksPacksLinksThatStayInsideTheTree) {
    WriteAll(Path("app/a.txt"), "a");
    WriteAll(Path("app/sub/b.txt"), "bb");
    // The relative target is resolved from the folder holding the link, so this is app/a.txt. The
    // folder link below uses an absolute target, so both forms are covered.
    fs::create_symlink("a.txt", Path("app/alias.txt"));
    fs::create_directory_symlink(Path("app/sub"), Path("app/mirror"));
    const Outcome run = Dt({"create", P("out.dt"), "--follow-links", "--tree", P("app"), "--prefix", "%InstallDir%"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Outcome list = Dt({"list", P("out.dt")});
    // Linked items are stored under the link's own name, and the files below mirror appear a
    // second time next to those of sub. That makes four entries but two distinct contents, "a" and
    // "bb", hence the two data blocks expected below.
    EXPECT_EQ(StoredPaths(list.Out), (std::vector<std::string>{"%InstallDir%\\a.txt", "%InstallDir%\\alias.txt",
                                                                "%InstallDir%\\mirror\\b.txt", "%InstallDir%\\sub\\b.txt"}));
    // The links' contents are their targets' bytes; identical contents are stored once.
    EXPECT_PRED2(Contains, run.Out, "4 entries, 2 data blocks");
}

TEST_F(Dtpack, ANewFileIsNeverCreatedOverAnExistingNameOrThroughALink) {
    WriteAll(Path("victim.txt"), "keep");
    WriteAll(Path("taken"), "taken");
    fs::create_symlink(Path("victim.txt"), Path("link"));
    // The dangling link is the subtle case: a plain open with O_CREAT would follow it and create
    // the missing target, which the check on nowhere below would reveal.
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    for (const std::string name : {"taken", "link", "dangling"}) EXPECT_FALSE(dtpack::CreateNewFile(Path(name))) << name;
    EXPECT_EQ(ReadAll(Path("victim.txt")), "keep");
    EXPECT_EQ(ReadAll(Path("taken")), "taken");
    EXPECT_FALSE(fs::exists(Path("nowhere")));
    // The result tests false on refusal and otherwise holds an open descriptor that the caller has
    // to close.
    const auto fd = dtpack::CreateNewFile(Path("fresh"));
    ASSERT_TRUE(fd);
    EXPECT_EQ(::write(*fd, "x", 1), 1);
    ::close(*fd);
    EXPECT_EQ(ReadAll(Path("fresh")), "x");
}

TEST_F(Dtpack, TheArchiveReplacesALinkUnderItsNameNotTheLinksTarget) {
    WriteAll(Path("a.txt"), "abc");
    WriteAll(Path("victim.txt"), "keep");
    // Writing through the name would overwrite victim.txt, so the finished archive has to take the
    // place of the link itself.
    fs::create_symlink(Path("victim.txt"), Path("out.dt"));
    ASSERT_EQ(Dt({"create", P("out.dt"), "%InstallDir%\\a.txt=" + P("a.txt")}).Status, 0);
    EXPECT_EQ(ReadAll(Path("victim.txt")), "keep");
    EXPECT_FALSE(fs::is_symlink(Path("out.dt")));
    // The 38 bytes are those of a full archive, as opposed to the 4 bytes of "keep" that reading
    // through a surviving link would give.
    EXPECT_EQ(ReadAll(Path("out.dt")).size(), 38u);
    // The exact listing also shows that no temporary file stays behind after a successful create.
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"a.txt", "out.dt", "victim.txt"}));
}

TEST_F(Dtpack, TempFileLeavesNothingUnlessCommitted) {
    {
        // The inner block ends this object's life without a Commit, so its destructor has to
        // delete the half-written file.
        dtpack::TempFile temp(Path("t.dt"));
        temp.Stream() << "half";
        // The temporary file sits in the target's own folder and so on the same filesystem, which
        // a rename to the final name requires.
        EXPECT_EQ(temp.Path().parent_path(), dir_);
    }
    EXPECT_TRUE(fs::is_empty(dir_));
    dtpack::TempFile temp(Path("t.dt"));
    temp.Stream() << "whole";
    // The content is read back while temp is still alive, so Commit itself must get all buffered
    // output into the file. The destructor at the end of the test must then leave the committed
    // file alone.
    temp.Commit();
    EXPECT_EQ(ReadAll(Path("t.dt")), "whole");
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"t.dt"}));
}

// Files are matched by their path relative to each tree. same.txt is left out, changed.txt differs
// in content alone, grown.txt in size, and the added files have no counterpart in old. Files
// missing from new yield warnings, and the status stays 0.
TEST_F(Dtpack, BaseStoresOnlyWhatChangedAndWarnsOfWhatIsGone) {
    WriteAll(Path("old/same.txt"), "same");
    WriteAll(Path("old/changed.txt"), "abcd");
    WriteAll(Path("old/grown.txt"), "ab");
    WriteAll(Path("old/gone.txt"), "gone");
    WriteAll(Path("old/sub/gone.bin"), "gone");
    WriteAll(Path("new/same.txt"), "same");
    WriteAll(Path("new/changed.txt"), "abce");  // same size, one byte differs
    WriteAll(Path("new/grown.txt"), "abc");
    WriteAll(Path("new/added.txt"), "new");
    WriteAll(Path("new/sub/added.bin"), "new too");
    const Outcome run = Dt({"create", P("u.dt"), "--tree", P("new"), "--prefix", "%InstallDir%", "--base", P("old")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(StoredPaths(Dt({"list", P("u.dt")}).Out),
              (std::vector<std::string>{"%InstallDir%\\added.txt", "%InstallDir%\\changed.txt",
                                        "%InstallDir%\\grown.txt", "%InstallDir%\\sub\\added.bin"}));
    // Both warnings end in this text. Comparing the whole error output also proves that the
    // unchanged, changed and added files cause no message; the vanished files are named relative
    // to the tree, with backslashes.
    const std::string tail = "\" but no longer in \"" + P("new") + "\": the update cannot remove it from the installation\n";
    EXPECT_EQ(run.Err, "dtpack create: warning: \"gone.txt\" is in \"" + P("old") + tail +
                           "dtpack create: warning: \"sub\\gone.bin\" is in \"" + P("old") + tail);

}

// Nothing changed against --base: a status of its own, no archive, and nothing left under the
// archive's name that a seal of the output folder could take for this update's.
TEST_F(Dtpack, AnUnchangedTreeLeavesNoArchiveUnderItsName) {
    WriteAll(Path("old/same.txt"), "same");
    WriteAll(Path("elsewhere/kept.dt"), "an archive kept elsewhere");
    struct Case {
        std::string Name;
        std::function<void(const fs::path&)> Before;  // what stands at OUT.dt beforehand
        bool Removed;                                 // dtpack says it removed it
        bool FolderStays;
    };
    // A file or a link at the output name is removed and reported. A folder there is no archive,
    // so it stays and no removal is claimed.
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}, false, false},
        {"an archive of an earlier create", [](const fs::path& out) { WriteAll(out, "stale archive"); }, true, false},
        {"a link, removed itself",
         [this](const fs::path& out) { fs::create_symlink(Path("elsewhere/kept.dt"), out); }, true, false},
        {"a folder, no archive", [](const fs::path& out) { fs::create_directories(out); }, false, true},
    };
    for (const Case& c : cases) {
        const fs::path out = Path("out/UpdatesMap.dt");
        // The last case leaves a folder at the output name and others may leave a file, so each
        // case starts from an empty out. remove_all deletes a link without touching what it points
        // at.
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out"));
        c.Before(out);
        // The same folder serves as tree and base, so no file can differ and the create ends with
        // status 3, apart from success (0) and refusal (1).
        const Outcome same = Dt({"create", out.string(), "--tree", P("old"), "--prefix", "%InstallDir%", "--base", P("old")});
        EXPECT_EQ(same.Status, 3) << c.Name << "\n" << same.Err;
        EXPECT_PRED2(Contains, same.Err,
                     "no entries: every file is the same as in its --base tree, so \"" + out.string() +
                         "\" would carry nothing; ship this update without that archive");
        // Comparing with the flag checks both directions: the message must appear when something
        // was removed and must be absent when nothing was.
        EXPECT_EQ(Contains(same.Err, "removed the earlier \"" + out.string() +
                                         "\", so that it cannot be sealed and shipped with this update"),
                  c.Removed)
            << c.Name << "\n" << same.Err;
        EXPECT_PRED2(Contains, same.Err, "No archive was written.");
        EXPECT_EQ(same.Out, "") << c.Name;
        // symlink_status looks at the name itself; a plain exists would follow a link left behind
        // and report on its target instead.
        EXPECT_EQ(fs::exists(fs::symlink_status(out)), c.FolderStays) << c.Name;
        EXPECT_EQ(ReadAll(Path("elsewhere/kept.dt")), "an archive kept elsewhere") << c.Name;
    }
}

// The last release's archives left in the output folder, the map unchanged since then: only what
// this create wrote is sealed.
TEST_F(Dtpack, AStaleArchiveBesideAnUnchangedTreeIsNotSealed) {
    WriteAll(Path("release-1.15/Map/map.txt"), "map");
    WriteAll(Path("release-1.15/Work/work.txt"), "work 1.15");
    // The copy makes both releases identical, then Work alone is changed below. "work 1.15" and
    // "work 1.16" have the same length, so the difference lies in the content.
    fs::copy(Path("release-1.15"), Path("release-1.16"), fs::copy_options::recursive);
    fs::create_directories(Path("out"));
    WriteAll(Path("release-1.16/Work/work.txt"), "work 1.16");
    // These two creates have no --base and so write full archives, which play the part of the last
    // release's leftovers.
    ASSERT_EQ(Dt({"create", P("out/UpdatesMap.dt"), "--tree", P("release-1.15/Map"), "--prefix", "%InstallDir%"}).Status, 0);
    ASSERT_EQ(Dt({"create", P("out/UpdatesWork.dt"), "--tree", P("release-1.15/Work"), "--prefix", "%InstallDir%"}).Status, 0);

    // Status 3 goes with the removal of the old UpdatesMap.dt. Had it stayed in out, the seal
    // below would have picked it up as part of this release.
    EXPECT_EQ(Dt({"create", P("out/UpdatesMap.dt"), "--tree", P("release-1.16/Map"), "--prefix", "%InstallDir%",
                  "--base", P("release-1.15/Map")}).Status,
              3);
    EXPECT_EQ(Dt({"create", P("out/UpdatesWork.dt"), "--tree", P("release-1.16/Work"), "--prefix", "%InstallDir%",
                  "--base", P("release-1.15/Work")}).Status,
              0);
    // The seal works on whatever archives it finds in the folder, so its exact output and the
    // listing show that UpdatesWork.dt was the one left.
    const Outcome seal = Dt({"seal", P("out")});
    ASSERT_EQ(seal.Status, 0) << seal.Err;
    EXPECT_EQ(seal.Out, "UpdatesWork.dt: sealed\n" + P("out/SHA256SUMS") + ": written\n");
    const std::string sums = ReadAll(Path("out/SHA256SUMS"));
    EXPECT_FALSE(Contains(sums, "UpdatesMap.dt")) << sums;
    EXPECT_EQ(Listing(Path("out")), (std::vector<std::string>{"SHA256SUMS", "UpdatesWork.dt"}));
}

// The archive of an unchanged tree is not written into the tree it is packed against: removing a
// file there would change the release shipped last.
TEST_F(Dtpack, AnArchiveInsideTheBaseTreeIsRefused) {
    WriteAll(Path("old/same.txt"), "same");
    WriteAll(Path("old/UpdatesMap.dt"), "kept");
    // same.txt is equal in both trees, so nothing would need storing, and without the refusal this
    // create would reach the step that removes the file at the output name, here one belonging to
    // the old release.
    WriteAll(Path("new/same.txt"), "same");
    const Outcome run = Dt({"create", P("old/UpdatesMap.dt"), "--tree", P("new"), "--prefix", "%InstallDir%", "--base",
                            P("old")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_PRED2(Contains, run.Err, "lies inside the tree \"" + P("old") + "\": write the archive outside the folders it reads");
    EXPECT_EQ(ReadAll(Path("old/UpdatesMap.dt")), "kept");
}

// The progress line shows only on a terminal and only once a create has run for a second.
TEST_F(Dtpack, ProgressShowsOnATerminalAfterASecondOnly) {
    // Sizes are shown in MiB cut to one decimal, not rounded: 200000 bytes are 0.19 and appear as
    // 0.1, and the total of 300000 bytes is 0.28 and appears as 0.2.
    WriteAll(Path("app/a.bin"), std::string(200000, 'a'));
    WriteAll(Path("app/b.bin"), std::string(100000, 'b'));
    struct Case {
        std::string Name;
        bool Terminal;
        std::chrono::milliseconds Step;  // how far the clock moves at each look
        std::string Shown;
    };
    const Case cases[] = {
        {"not a terminal, slow", false, std::chrono::seconds(1), ""},
        {"terminal, quick", true, std::chrono::milliseconds(0), ""},
        {"terminal, slow", true, std::chrono::seconds(1), "\r2 of 2 files, 0.2 MiB of 0.2 MiB\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream terminal;
        // A made-up clock keeps the test fast and exact. Each look moves it by Step, so with one
        // second per look the delay has passed at once, while with zero it never passes.
        auto now = std::chrono::steady_clock::time_point{};
        dtpack::ProgressOutput progress;
        // A null stream stands for error output that is not a terminal, and then nothing may be
        // drawn however slow the create is.
        progress.Terminal = c.Terminal ? &terminal : nullptr;
        progress.Now = [&] { return now += c.Step; };
        const Outcome run = Dt({"create", P("p.dt"), "--tree", P("app"), "--prefix", "%InstallDir%"}, progress);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string shown = terminal.str();
        if (c.Shown.empty()) {
            EXPECT_EQ(shown, "") << c.Name;
        } else {
            EXPECT_PRED2(Contains, shown, "\r0 of 2 files, 0.0 MiB of 0.2 MiB") << c.Name;
            EXPECT_PRED2(Contains, shown, "\r1 of 2 files, 0.1 MiB of 0.2 MiB") << c.Name;
            // Each update starts with a carriage return to redraw the same line; the last one ends
            // in a newline so that later output begins on a line of its own.
            EXPECT_TRUE(shown.ends_with(c.Shown)) << c.Name << ": " << testing::PrintToString(shown);
        }
        EXPECT_EQ(run.Err, "") << c.Name;
    }
}

// Whether the error output is a terminal is asked of the descriptor itself: a pseudo-terminal is
// one, a file is not.
TEST(DtpackTerminal, ErrorOutputIsATerminalOnlyOnATerminal) {
    // Descriptor 2 belongs to the whole test process, so a copy is kept to put it back after the
    // two redirections.
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    // The other end can be opened only after grantpt and unlockpt, so this order matters.
    ASSERT_EQ(::grantpt(pty), 0);
    ASSERT_EQ(::unlockpt(pty), 0);
    const int terminal = ::open(::ptsname(pty), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char fileName[] = "/tmp/dtpack_stderr_XXXXXX";
    const int file = ::mkstemp(fileName);
    ASSERT_GE(file, 0);

    ::dup2(terminal, STDERR_FILENO);
    // Both answers are stored and checked after the real error output is back, so that no failure
    // message goes to the pseudo-terminal or the file.
    const bool onTerminal = dtpack::ErrorOutputIsTerminal();
    ::dup2(file, STDERR_FILENO);
    const bool onFile = dtpack::ErrorOutputIsTerminal();
    ::dup2(saved, STDERR_FILENO);
    for (const int fd : {saved, pty, terminal, file}) ::close(fd);
    ::unlink(fileName);
    EXPECT_TRUE(onTerminal);
    EXPECT_FALSE(onFile);
}

// A file of the tree swapped after the walk, for a link to a secret outside the tree or for another
// file: the create stops naming it, and nothing outside the tree gets into an archive.
TEST_F(Dtpack, AFileSwappedAfterTheWalkIsNotPacked) {
    const std::function<void()> swaps[] = {
        [&] {
            fs::remove(Path("app/a.txt"));
            fs::create_symlink(Path("secret.txt"), Path("app/a.txt"));
        },
        // Renamed over it: a file that existed beside it all along, so surely another one.
        [&] { fs::rename(Path("other.txt"), Path("app/a.txt")); },
    };
    WriteAll(Path("secret.txt"), "the secret");
    for (const auto& swap : swaps) {
        fs::remove_all(Path("app"));
        fs::create_directories(Path("app"));
        WriteAll(Path("app/a.txt"), "walked");
        // Written while app/a.txt exists, so the two files cannot share an inode number. A file
        // made after a.txt was deleted might be given the freed one.
        WriteAll(Path("other.txt"), "another file under the same name");
        const auto files = dtpack::WalkTree(Path("app"), {});
        ASSERT_EQ(files.size(), 1u);
        swap();
        try {
            // Must throw: the files are opened by the names recorded in the walk, which by now
            // lead to something else. Returning normally counts as a failure.
            dtpack::CreateArchive(Path("out.dt"), dtpack::TreeEntries(files, "%InstallDir%"));
            ADD_FAILURE() << "packed a swapped file";
        } catch (const dtpack::PackError& error) {
            EXPECT_PRED2(Contains, error.what(), "a.txt");
            EXPECT_PRED2(Contains, error.what(), "replaced while it was packed");
        }
        EXPECT_FALSE(fs::exists(Path("out.dt")));
    }
}

// An archive carries files only: each empty folder of a tree is named, never dropped in silence.
TEST_F(Dtpack, EveryEmptyFolderOfATreeIsNamed) {
    WriteAll(Path("app/bin/app.exe"), "program");
    fs::create_directories(Path("app/logs"));
    // app/cache holds a folder and so is not empty itself; the warning names thumbs alone. The
    // expected order puts cache/thumbs before logs, and the create still succeeds.
    fs::create_directories(Path("app/cache/thumbs"));
    const Outcome run = Dt({"create", P("p.dt"), "--tree", P("app"), "--prefix", "%InstallDir%"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "dtpack create: warning: \"" + P("app/cache/thumbs") +
                           "\" is an empty folder: an archive carries files only, so the installation will not get it; "
                           "put a file in it (a readme, say) if the program needs the folder\n"
                           "dtpack create: warning: \"" + P("app/logs") + "\" is an empty folder: an archive carries "
                           "files only, so the installation will not get it; put a file in it (a readme, say) if the "
                           "program needs the folder\n");
}

// Ctrl-C or SIGTERM during a long create: the real program ends as the signal ends it, and its
// temporary file goes with it.
TEST_F(Dtpack, AnInterruptedCreateLeavesNoTemporaryFile) {
    // Sparse files of distinct sizes, so that nothing is compared: the create is one long copy.
    for (int i = 0; i < 6; ++i) {
        const fs::path file = Path("app/part" + std::to_string(i) + ".bin");
        WriteAll(file, "x");
        // Sizes run from 60 MiB to 60 MiB plus 5 bytes, about 360 MiB to copy in all, while the
        // files take up hardly any disk space.
        fs::resize_file(file, (std::uintmax_t{60} << 20) + static_cast<std::uintmax_t>(i));
    }
    fs::create_directories(Path("out"));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The real program runs in a child process, since the signal would otherwise end the test
        // program itself.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            // Named strings keep the pointers given to execl valid. If execl fails, _exit leaves
            // the child without running the test program's exit handlers or flushing its copied
            // buffers.
            const std::string out = P("out/p.dt"), tree = P("app");
            ::execl(DTPACK_PATH, DTPACK_PATH, "create", out.c_str(), "--tree", tree.c_str(), "--prefix", "%InstallDir%",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // As soon as the temporary file is there, the copy is under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            // A size above zero means that bytes have been written, not just that the name exists.
            // On failure file_size returns the largest value, which would also pass that test, so
            // the error is checked after it.
            for (const auto& item : fs::directory_iterator(Path("out"), error))
                if (item.path().filename().string().starts_with("p.dt.tmp") && fs::file_size(item.path(), error) > 0 && !error)
                    writing = true;
        }
        ASSERT_TRUE(writing) << "the create never began to write";
        // The child has not been waited for yet, so its process id cannot have been reused, even
        // if it has already ended.
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        // Waiting for the child to end comes before the listing, so its cleanup is over by the
        // time the folder is read.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFSIGNALED holds when the signal itself ended the process. Cleaning up and then exiting
        // with an ordinary status would fail here, as would a create that finished before the
        // signal came.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(Listing(Path("out")), std::vector<std::string>{}) << "left behind after the signal";
    }
}
