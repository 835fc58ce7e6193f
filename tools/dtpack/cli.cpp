/*
 * Runs the dtpack command line: RunDtpack looks up the command, answers requests for help, and
 * passes the remaining arguments to one handler. A handler first turns its arguments into a
 * request, then calls the packing, sealing, bundling or inspecting code, and prints the result.
 * Handlers return the exit status themselves when the work was done but found faults, and throw
 * when it could not be done; RunDtpack turns a UsageError into status 2 and other exceptions into
 * status 1. Text taken from arguments or archives goes through Printable or Quoted before it is
 * shown in a message.
 */
#include "dtpack/cli.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>

#include "dtpack/archive_inspect.h"
#include "dtpack/archive_writer.h"
#include "dtpack/bundle_file.h"
#include "dtpack/bundle_writer.h"
#include "dtpack/dtpack_texts.h"
#include "dtpack/pack_error.h"
#include "dtpack/platform.h"
#include "dtpack/printable.h"
#include "dtpack/seal_folder.h"
#include "dtpack/tree_changes.h"
#include "dtpack/tree_entries.h"
#include "dtpack/update_folder.h"
#include "dtpack/utf8_path.h"
#include "engine/update_archives.h"
#include "global/path_text.h"

namespace dtpack {

namespace {

using Args = std::span<const std::string>;

// Covers both a command that threw and one that ran to its end but found something wrong, as
// check, list and verify can.
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kNothingChanged = 3;  // create against --base: no file changed, so no archive

// Marks a mistake in how the command was typed, as opposed to a file that is at fault. It derives
// from std::exception, so RunDtpack has to catch it before the general handler.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Looks at whole arguments in any position, so "create out.dt --help" shows the usage and packs
// nothing.
bool AsksForHelp(Args args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

// A single "-" is not an option: it has a size of 1 and is taken as a plain argument.
bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// What a create command asks for, after the trees have been walked. AgainstBase lets Create tell
// an update in which nothing changed from a command that named nothing to pack.
struct CreateRequest {
    std::vector<PackEntry> Entries;
    std::vector<std::string> Warnings;
    std::vector<std::filesystem::path> TreeDirs;  // the trees packed, and those packed against
    bool AgainstBase = false;  // some tree was packed with --base
};

// The archive must not replace one of the files it packs, nor lie inside a tree it packs (the next
// create would pack it) or packs against (the release shipped last must stay as it was shipped).
// Files are compared by what they are, not by their names.
void RefuseOutputAmongInputs(const std::filesystem::path& archive, const CreateRequest& request) {
    if (const auto output = IdentityOf(archive)) {
        for (const PackEntry& entry : request.Entries)
            if (IdentityOf(entry.Source) == output)
                throw PackError(Quoted(archive) + " is one of the files to pack (" + Quoted(entry.Source) +
                                "): creating it would destroy that file");
    }
    // Made absolute so that parent_path can climb to the root. The relative "out.dt" has an empty
    // parent, and the folders above it would go unexamined.
    const std::filesystem::path absolute = std::filesystem::absolute(archive);
    for (const std::filesystem::path& dir : request.TreeDirs) {
        const auto tree = IdentityOf(dir);
        // Climbs from the archive's folder to the root, comparing each folder with the tree. For
        // the archive /r/out/a.dt and the tree /r it compares /r/out, then /r, and refuses. It
        // starts at the parent because the archive itself need not exist yet; a tree without an
        // identity skips the loop.
        for (std::filesystem::path folder = absolute.parent_path(); tree; folder = folder.parent_path()) {
            if (IdentityOf(folder) == tree)
                throw PackError(Quoted(archive) + " lies inside the tree " + Quoted(dir) +
                                ": write the archive outside the folders it reads");
            // The root is its own parent, so without this the climb would not end.
            if (folder == folder.parent_path()) break;
        }
    }
}

struct Tree {
    // An index into the entries named one by one, taken before any tree is walked: in "a=1 --tree
    // T --prefix P b=2" it is 1, so the files of T go between a and b.
    std::size_t Position;  // where its entries go among the others
    std::string Dir, Prefix, Base;
};

// The files of a tree, or with --base only those that changed; the files the base has and the tree
// no longer has become warnings, since an archive cannot remove a file.
std::vector<PackEntry> TreeRequest(const Tree& tree, const TreeOptions& options, std::vector<std::string>& warnings) {
    const auto dir = PathFromUtf8(tree.Dir);
    std::vector<std::filesystem::path> empty;
    // Empty folders are asked for here but not in the walk of the base below, so one that exists
    // only in the base gives no warning.
    std::vector<TreeFile> files = WalkTree(dir, options, &empty);
    for (const std::filesystem::path& folder : empty) warnings.push_back(texts::EmptyFolderWarning(Quoted(folder)));
    if (!tree.Base.empty()) {
        const auto base = PathFromUtf8(tree.Base);
        // Both trees are walked with the same options; following links in one but not the other
        // would make unchanged files look added or gone.
        TreeChanges changes = ChangesSince(WalkTree(base, options), files);
        for (const std::string& gone : changes.Gone)
            warnings.push_back("\"" + Printable(gone) + "\" is in " + Quoted(base) + " but no longer in " + Quoted(dir) +
                               ": the update cannot remove it from the installation");
        files = std::move(changes.Changed);
    }
    return TreeEntries(files, tree.Prefix);
}

// Every argument is judged before any folder is walked, so a typo costs no time.
CreateRequest ParseEntries(Args args) {
    // Works in two passes: the loop sorts the arguments into entries and trees, and the trees are
    // walked after it. For that reason --follow-links applies to every tree, wherever it stands
    // among the arguments.
    CreateRequest request;
    std::vector<Tree> trees;
    TreeOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--tree") {
            // The option takes three further arguments. With i = 0, "--tree DIR --prefix PREFIX"
            // has four in all and passes; with three, i + 3 is past the end.
            if (i + 3 >= args.size() || args[i + 2] != "--prefix")
                throw UsageError("--tree needs a folder and then --prefix PREFIX");
            trees.push_back(Tree{request.Entries.size(), args[i + 1], args[i + 3], ""});
            request.TreeDirs.push_back(PathFromUtf8(args[i + 1]));
            // Leaves i on PREFIX, so that i + 1 is where --base may follow. The loop's own step
            // then moves on to the next unread argument.
            i += 3;
            if (i + 1 < args.size() && args[i + 1] == "--base") {
                if (i + 2 >= args.size()) throw UsageError("--base needs the folder of the earlier release");
                trees.back().Base = args[i + 2];
                // The base counts as a tree too, so RefuseOutputAmongInputs keeps the archive out
                // of it.
                request.TreeDirs.push_back(PathFromUtf8(args[i + 2]));
                request.AgainstBase = true;
                i += 2;
            }
            // A prefix of nothing but backslashes is refused like an empty one, since it strips to
            // nothing.
            if (StripTrailingBackslashes(trees.back().Prefix).empty())
                throw PackError("--prefix of \"" + Printable(trees.back().Dir) + "\" names no folder");
        } else if (arg == "--follow-links") {
            options.FollowLinks = true;
        } else if (arg == "--prefix") {
            // Reached only by a --prefix that no --tree has consumed; the same holds for --base
            // below.
            throw UsageError("--prefix belongs right after --tree DIR");
        } else if (arg == "--base") {
            throw UsageError("--base belongs right after --tree DIR --prefix PREFIX");
        } else if (LooksLikeOption(arg)) {
            throw UsageError("unknown option \"" + Printable(arg) + "\"");
        } else {
            // Splits at the first equals sign: "a=b=c" stores the file "b=c" under "a". A local
            // name may thus contain the sign, but a stored path cannot.
            const auto equals = arg.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == arg.size())
                throw UsageError("expected STORED_PATH=LOCAL_FILE, got \"" + Printable(arg) + "\"");
            request.Entries.push_back(PackEntry{arg.substr(0, equals), PathFromUtf8(arg.substr(equals + 1)), std::nullopt});
        }
    }
    // From the last tree back, so that the earlier positions stay valid.
    for (auto tree = trees.rbegin(); tree != trees.rend(); ++tree) {
        const auto files = TreeRequest(*tree, options, request.Warnings);
        request.Entries.insert(request.Entries.begin() + static_cast<std::ptrdiff_t>(tree->Position), files.begin(),
                               files.end());
    }
    return request;
}

// No file changed against --base, so this update has no such archive. None may stay under its name
// either: an archive an earlier create left there (the last release's, in the output folder) would
// be sealed and shipped with this update. A link there is removed itself, never what it leads to;
// anything else that is not a file (a folder) is no archive and stays.
int NothingChanged(const std::filesystem::path& archive, std::ostream& err) {
    std::error_code error;
    // The status is that of the link itself, so a link whose target is missing is still seen and
    // removed. When nothing has this name, neither test below holds and there is nothing to
    // remove.
    const auto status = std::filesystem::symlink_status(archive, error);
    bool removed = false;
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
        removed = std::filesystem::remove(archive, error);
        if (error) throw PackError("cannot remove the earlier " + Quoted(archive) + ": " + error.message());
    }
    err << "dtpack create: no entries: every file is the same as in its --base tree, so " << Quoted(archive)
        << " would carry nothing; ship this update without that archive (the installer installs whichever of "
           "UpdatesMap.dt and UpdatesWork.dt is present)\n";
    if (removed)
        err << "dtpack create: removed the earlier " << Quoted(archive)
            << ", so that it cannot be sealed and shipped with this update\n";
    err << "No archive was written.\n";
    // A status of its own lets a script tell "nothing to ship" from a failure.
    return kNothingChanged;
}

int Create(Args args, std::ostream& out, std::ostream& err, const ProgressOutput& progress) {
    if (args.empty() || LooksLikeOption(args[0])) throw UsageError("the first argument is the archive to create");
    const auto archive = PathFromUtf8(args[0]);
    const CreateRequest request = ParseEntries(args.subspan(1));
    // Has to come before NothingChanged as well as before CreateArchive: the one removes a file
    // under the archive's name and the other replaces it, and either could hit a file inside a
    // tree.
    RefuseOutputAmongInputs(archive, request);
    // Printed ahead of the early return below: files that are gone from the tree matter even when
    // no file changed and no archive is written.
    for (const std::string& warning : request.Warnings) err << "dtpack create: warning: " << warning << "\n";
    // An archive holds at least one file, so an update in which nothing changed ships without it.
    if (request.Entries.empty() && request.AgainstBase) return NothingChanged(archive, err);
    const PackSummary summary = CreateArchive(archive, request.Entries, progress);
    out << Utf8FromPath(archive) << ": " << summary.Entries << " entries, " << summary.Blocks << " data blocks, "
        << summary.Bytes << " bytes\n";
    return 0;
}

std::filesystem::path OneArchive(Args args) {
    if (args.empty()) throw UsageError("name the archive");
    // Options are looked for before the arguments are counted, so "list a.dt -x" complains of the
    // unknown option and not of one argument too many.
    for (const std::string& arg : args)
        if (LooksLikeOption(arg)) throw UsageError("unknown option \"" + Printable(arg) + "\"");
    if (args.size() > 1) throw UsageError("unexpected argument \"" + Printable(args[1]) + "\"");
    return PathFromUtf8(args[0]);
}

// Prints nothing for a sound archive. Entry counts from zero and is shown counting from one: a
// verdict on index 0 reads "stops at entry 1". When it is set it must be an index into
// Table.Items, which supplies the name.
void PrintProblems(const std::string& name, const TInspection& inspection, std::ostream& to) {
    for (const std::string& problem : inspection.Problems) to << name << ": " << problem << "\n";
    const TArchiveVerdict& verdict = inspection.Verdict;
    if (verdict.Message.empty()) return;
    to << name << ": the installer "
       << (verdict.Entry ? "stops at entry " + std::to_string(*verdict.Entry + 1) + " \"" +
                               Printable(inspection.Table.Items[*verdict.Entry].Name) + "\""
                         : std::string("refuses the archive"))
       << ", before it writes any file, with the message: " << Printable(verdict.Message) << "\n";
}

// A bundle whose own bytes are not as its descriptor says: the reason the installer stops at, on `to`.
bool PrintBundleProblems(const SetupFile& bundle, std::ostream& to) {
    // Returns true when there is a fault, which tells the caller to stop: the archives' offsets
    // come from the descriptor that the bytes contradict.
    const TBundleVerdict verdict = JudgeBundleFile(bundle);
    if (verdict.Fault == TBundleFault::None) return false;
    to << bundle.Shown << ": " << texts::BundleFaultSays(verdict, bundle.Reading.FileSize) << "\n";
    return true;
}

// Prints one line per entry with name, offset and length, separated by tabs; a length that could
// not be told is shown as "-". Lengths runs parallel to Items. The rows go to `out` and the
// problems to `err`, so the listing can be piped on its own.
int ListOne(const ArchiveSource& archive, std::ostream& out, std::ostream& err) {
    const TInspection inspection = InspectArchive(archive);
    const auto& items = inspection.Table.Items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& length = inspection.Lengths[i];
        out << Printable(items[i].Name) << '\t' << items[i].Offset << '\t' << (length ? std::to_string(*length) : "-") << "\n";
    }
    PrintProblems(archive.Shown, inspection, err);
    // Only Problems decide the status. A message the installer would stop with is printed but does
    // not make the listing fail; check does count it.
    return inspection.Problems.empty() ? 0 : kFailed;
}

// The archives of an update, in the installer's order: those a bundle carries, those of a folder
// (found as Windows finds them), or the archive files named.
struct UpdateArchives {
    std::optional<SetupFile> Bundle;
    std::optional<std::filesystem::path> Folder;
    std::vector<ArchiveSource> Archives;
};

bool IsFolder(const std::filesystem::path& path) {
    std::error_code error;
    // With an error code, a path that is missing or cannot be examined gives false and no
    // exception, so it goes on to the code that reports it.
    return std::filesystem::is_directory(path, error);
}

std::vector<ArchiveSource> FolderArchives(const std::filesystem::path& dir) {
    std::vector<ArchiveSource> archives;
    for (const FolderFile& archive : ArchivesInFolder(dir)) {
        archives.push_back(WholeFile(archive.File));
        archives.back().Name = archive.Name;
    }
    return archives;
}

int List(Args args, std::ostream& out, std::ostream& err) {
    const auto archive = OneArchive(args);
    std::vector<ArchiveSource> archives;
    // A folder is tested for first, then a bundle. What is neither is listed as a single archive,
    // and that includes a setup.exe as built, for which IsBundle is false.
    if (IsFolder(archive)) {
        archives = FolderArchives(archive);
    } else if (IsBundle(archive)) {
        const SetupFile bundle = ReadSetupFile(archive);
        if (PrintBundleProblems(bundle, err)) return kFailed;
        archives = CarriedArchives(bundle);
    } else {
        return ListOne(WholeFile(archive), out, err);
    }
    // Each archive of the update, after a line that names it.
    int status = 0;
    for (const ArchiveSource& one : archives) {
        out << one.Shown << ":\n";
        // The highest status wins, so a sound second archive does not hide a fault in the first,
        // and the listing goes on after a fault.
        status = std::max(status, ListOne(one, out, err));
    }
    return status;
}

// One archive, or the two of a run in the order the installer takes them.
std::vector<std::filesystem::path> RunArchives(Args args) {
    if (args.empty()) throw UsageError("name the archive");
    for (const std::string& arg : args)
        if (LooksLikeOption(arg)) throw UsageError("unknown option \"" + Printable(arg) + "\"");
    // The installer takes no more archives than kUpdateArchives names, so a longer run is refused.
    // The order given is the order in which InspectRun judges them.
    if (args.size() > std::size(kUpdateArchives)) throw UsageError("unexpected argument \"" + Printable(args[2]) + "\"");
    std::vector<std::filesystem::path> archives;
    for (const std::string& arg : args) archives.push_back(PathFromUtf8(arg));
    return archives;
}

// The seal of a folder or a bundle as the installer judges it (a bundle with the key it carries):
// its lines when the installer refuses it.
bool PrintSealRefusal(const std::filesystem::path& update, bool bundle, std::ostream& out) {
    // No key is passed, since check has no --key option. The lines of a sound verdict are dropped
    // here, whereas Verify prints them.
    const SealVerdict seal = bundle ? VerifyBundle(update, std::nullopt) : VerifyFolder(update, std::nullopt);
    if (seal.Sound) return false;
    for (const std::string& line : seal.Lines) out << Utf8FromPath(update) << ": seal: " << line << "\n";
    return true;
}

int Check(Args args, std::ostream& out) {
    std::vector<ArchiveSource> archives;
    int status = 0;
    // Kept empty when there are no arguments; RunArchives then reports the missing name.
    const std::filesystem::path first = args.empty() ? std::filesystem::path() : PathFromUtf8(args[0]);
    // A folder or a bundle is recognised only as the sole argument. With two, both are taken as
    // archive files.
    if (args.size() == 1 && (IsFolder(first) || IsBundle(first))) {
        const bool bundle = !IsFolder(first);
        if (bundle) {
            // The bundle's own bytes first, as the installer judges them before any archive of it.
            const SetupFile file = ReadSetupFile(first);
            if (PrintBundleProblems(file, out)) return kFailed;
            archives = CarriedArchives(file);
        } else {
            archives = FolderArchives(first);
        }
        // Then the seal, before the installer reads an entry.
        if (PrintSealRefusal(first, bundle, out)) status = kFailed;
    } else {
        for (const std::filesystem::path& archive : RunArchives(args)) archives.push_back(WholeFile(archive));
    }
    // The results are read by the same index as `archives`, which supplies the name to show.
    const std::vector<TInspection> run = InspectRun(archives);
    for (std::size_t a = 0; a < run.size(); ++a) {
        const TInspection& inspection = run[a];
        const std::string& name = archives[a].Shown;
        // An archive goes unjudged when the one before it stops the installer. The message looks
        // back one place, so it relies on the first archive of a run being reached.
        if (!inspection.Reached) {
            out << name << ": not judged: the installer stops in " << archives[a - 1].Shown
                << " first, before it writes any file\n";
            status = kFailed;
        } else if (inspection.Problems.empty() && inspection.Verdict.Message.empty()) {
            out << name << ": sound, " << inspection.Table.Items.size() << " entries, " << inspection.Size << " bytes\n";
            continue;
        }
        if (inspection.Problems.empty() && inspection.Verdict.Message.empty()) continue;
        PrintProblems(name, inspection, out);
        status = kFailed;
    }
    return status;
}

struct FolderAndKey {
    std::filesystem::path Dir;
    std::optional<std::filesystem::path> Key;
};

// Takes the folder and --key in either order. A repeated --key replaces the earlier one, while a
// second folder is an error.
FolderAndKey ParseFolderAndKey(Args args) {
    FolderAndKey parsed;
    bool haveDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key") {
            if (i + 1 >= args.size()) throw UsageError("--key needs a key file");
            // The value is consumed here unexamined, so a key file whose name begins with "-" is
            // accepted.
            parsed.Key = PathFromUtf8(args[++i]);
        } else if (LooksLikeOption(args[i])) {
            throw UsageError("unknown option \"" + Printable(args[i]) + "\"");
        } else if (haveDir) {
            throw UsageError("unexpected argument \"" + Printable(args[i]) + "\"");
        } else {
            parsed.Dir = PathFromUtf8(args[i]);
            haveDir = true;
        }
    }
    if (!haveDir) throw UsageError("name the folder of the archives");
    return parsed;
}

int Seal(Args args, std::ostream& out) {
    const FolderAndKey request = ParseFolderAndKey(args);
    // Nothing is printed until SealFolder has returned. If it throws, no archive is claimed to be
    // sealed, and RunDtpack adds "Nothing was sealed."
    const SealSummary summary = SealFolder(request.Dir, request.Key);
    for (const FolderFile& archive : summary.Archives) out << archive.Name << ": sealed" << SpeltOtherwise(archive) << "\n";
    out << Utf8FromPath(request.Dir / "SHA256SUMS") << ": written\n";
    if (summary.Signed) out << Utf8FromPath(request.Dir / "SHA256SUMS.sig") << ": written\n";
    if (summary.StaleSignatureRemoved)
        out << Utf8FromPath(request.Dir / "SHA256SUMS.sig") << ": removed (it signed an earlier seal)\n";
    return 0;
}

int Verify(Args args, std::ostream& out) {
    const FolderAndKey request = ParseFolderAndKey(args);
    // IsBundle is false for a folder, which therefore goes to VerifyFolder, as does a file that is
    // no bundle. The key given, if any, is passed on in both cases.
    const SealVerdict verdict =
        IsBundle(request.Dir) ? VerifyBundle(request.Dir, request.Key) : VerifyFolder(request.Dir, request.Key);
    for (const std::string& line : verdict.Lines) out << line << "\n";
    return verdict.Sound ? 0 : kFailed;
}

int Bundle(Args args, std::ostream& out) {
    std::optional<std::filesystem::path> setup, output, dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--setup" || args[i] == "--out") {
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a file");
            // A reference to whichever of the two optionals the option names, so both share the
            // code that reads the value; when an option is repeated, the last value counts.
            std::optional<std::filesystem::path>& named = args[i] == "--setup" ? setup : output;
            named = PathFromUtf8(args[++i]);
        } else if (LooksLikeOption(args[i])) {
            throw UsageError("unknown option \"" + Printable(args[i]) + "\"");
        } else if (dir) {
            throw UsageError("unexpected argument \"" + Printable(args[i]) + "\"");
        } else {
            dir = PathFromUtf8(args[i]);
        }
    }
    // Tested after the loop because the three may come in any order.
    if (!setup || !output || !dir) throw UsageError("name --setup SETUP.exe, --out OUT.exe and the folder of the update");
    const BundleSummary summary = WriteBundle(*setup, *output, *dir);
    for (const FolderFile& part : summary.Parts) out << part.Name << ": bundled" << SpeltOtherwise(part) << "\n";
    out << Utf8FromPath(*output) << ": written, " << summary.Bytes << " bytes; sign it now (scripts/sign-setup.sh)\n";
    return 0;
}

}  // namespace

int RunDtpack(const std::vector<std::string>& all, std::ostream& out, std::ostream& err, const ProgressOutput& progress) {
    if (all.empty()) {
        err << texts::kUsage;
        return kBadArguments;
    }
    const std::string& command = all[0];
    // A view into `all`, not a copy; the caller's vector outlives the handlers, which run inside
    // this call.
    const Args args = Args(all).subspan(1);
    struct Command {
        std::string_view Name;
        std::string_view Usage;
    };
    // Names the known commands and their usage, while the calls stand in the chain of ifs below.
    // Both must be kept in step: a name added only here would fall through to Check.
    const Command commands[] = {{"create", texts::kCreateUsage}, {"list", texts::kListUsage}, {"check", texts::kCheckUsage},
                                {"seal", texts::kSealUsage},     {"verify", texts::kVerifyUsage},
                                {"bundle", texts::kBundleUsage}};
    if (command == "--help" || command == "-h" || command == "help") {
        out << texts::kUsage;
        return 0;
    }
    if (command == "--version") {
        out << "dtpack " << texts::kVersion << "\n";
        return 0;
    }
    const Command* known = nullptr;
    for (const Command& c : commands)
        if (c.Name == command) known = &c;
    if (!known) {
        err << "dtpack: unknown command \"" << Printable(command) << "\"\n\n" << texts::kUsage;
        return kBadArguments;
    }
    // Comes after the lookup, so that the usage shown is the command's own, and before the
    // handlers, so that help is given even when the other arguments are wrong.
    if (AsksForHelp(args)) {
        out << known->Usage;
        return 0;
    }
    try {
        if (command == "create") return Create(args, out, err, progress);
        if (command == "list") return List(args, out, err);
        if (command == "seal") return Seal(args, out);
        if (command == "verify") return Verify(args, out);
        if (command == "bundle") return Bundle(args, out);
        return Check(args, out);
    } catch (const UsageError& e) {
        err << "dtpack " << command << ": " << e.what() << "\nRun \"dtpack " << command << " --help\" for its usage.\n";
        return kBadArguments;
    } catch (const std::exception& e) {
        err << "dtpack " << command << ": " << e.what() << "\n";
        // The handlers throw before their output takes its final name, so these lines tell the
        // user not to look for a result.
        if (command == "create") err << "No archive was written.\n";
        if (command == "seal") err << "Nothing was sealed.\n";
        if (command == "bundle") err << "No bundle was written.\n";
        return kFailed;
    }
}

}  // namespace dtpack
