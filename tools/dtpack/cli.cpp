#include "dtpack/cli.h"

#include <span>
#include <stdexcept>

#include "dtpack/archive_inspect.h"
#include "dtpack/archive_writer.h"
#include "dtpack/dtpack_texts.h"
#include "dtpack/printable.h"
#include "dtpack/tree_entries.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace {

using Args = std::span<const std::string>;

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool AsksForHelp(Args args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// Every argument is judged before any folder is walked, so a typo costs no time.
std::vector<PackEntry> ParseEntries(Args args) {
    struct Tree {
        std::size_t Position;  // where its entries go among the others
        std::string Dir, Prefix;
    };
    std::vector<PackEntry> entries;
    std::vector<Tree> trees;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--tree") {
            if (i + 3 >= args.size() || args[i + 2] != "--prefix")
                throw UsageError("--tree needs a folder and then --prefix PREFIX");
            trees.push_back(Tree{entries.size(), args[i + 1], args[i + 3]});
            i += 3;
        } else if (arg == "--prefix") {
            throw UsageError("--prefix belongs right after --tree DIR");
        } else if (LooksLikeOption(arg)) {
            throw UsageError("unknown option \"" + arg + "\"");
        } else {
            const auto equals = arg.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == arg.size())
                throw UsageError("expected STORED_PATH=LOCAL_FILE, got \"" + arg + "\"");
            entries.push_back(PackEntry{arg.substr(0, equals), PathFromUtf8(arg.substr(equals + 1))});
        }
    }
    // From the last tree back, so that the earlier positions stay valid.
    for (auto tree = trees.rbegin(); tree != trees.rend(); ++tree) {
        const auto files = CollectTree(PathFromUtf8(tree->Dir), tree->Prefix);
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(tree->Position), files.begin(), files.end());
    }
    return entries;
}

int Create(Args args, std::ostream& out) {
    if (args.empty() || LooksLikeOption(args[0])) throw UsageError("the first argument is the archive to create");
    const auto archive = PathFromUtf8(args[0]);
    const PackSummary summary = CreateArchive(archive, ParseEntries(args.subspan(1)));
    out << Utf8FromPath(archive) << ": " << summary.Entries << " entries, " << summary.Blocks << " data blocks, "
        << summary.Bytes << " bytes\n";
    return 0;
}

std::filesystem::path OneArchive(Args args) {
    if (args.empty()) throw UsageError("name the archive");
    for (const std::string& arg : args)
        if (LooksLikeOption(arg)) throw UsageError("unknown option \"" + arg + "\"");
    if (args.size() > 1) throw UsageError("unexpected argument \"" + args[1] + "\"");
    return PathFromUtf8(args[0]);
}

void PrintProblems(const std::filesystem::path& archive, const TInspection& inspection, std::ostream& to) {
    for (const std::string& problem : inspection.Problems) to << Utf8FromPath(archive) << ": " << problem << "\n";
}

int List(Args args, std::ostream& out, std::ostream& err) {
    const auto archive = OneArchive(args);
    const TInspection inspection = InspectArchive(archive);
    const auto& items = inspection.Table.Items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& length = inspection.Lengths[i];
        out << Printable(items[i].Name) << '\t' << items[i].Offset << '\t' << (length ? std::to_string(*length) : "-") << "\n";
    }
    PrintProblems(archive, inspection, err);
    return inspection.Problems.empty() ? 0 : kFailed;
}

int Check(Args args, std::ostream& out) {
    const auto archive = OneArchive(args);
    const TInspection inspection = InspectArchive(archive);
    if (inspection.Problems.empty()) {
        out << Utf8FromPath(archive) << ": sound, " << inspection.Table.Items.size() << " entries, "
            << inspection.Size << " bytes\n";
        return 0;
    }
    PrintProblems(archive, inspection, out);
    return kFailed;
}

}  // namespace

int RunDtpack(const std::vector<std::string>& all, std::ostream& out, std::ostream& err) {
    if (all.empty()) {
        err << texts::kUsage;
        return kBadArguments;
    }
    const std::string& command = all[0];
    const Args args = Args(all).subspan(1);
    struct Command {
        std::string_view Name;
        std::string_view Usage;
    };
    const Command commands[] = {{"create", texts::kCreateUsage}, {"list", texts::kListUsage}, {"check", texts::kCheckUsage}};
    if (command == "--help" || command == "-h" || command == "help") {
        out << texts::kUsage;
        return 0;
    }
    const Command* known = nullptr;
    for (const Command& c : commands)
        if (c.Name == command) known = &c;
    if (!known) {
        err << "dtpack: unknown command \"" << command << "\"\n\n" << texts::kUsage;
        return kBadArguments;
    }
    if (AsksForHelp(args)) {
        out << known->Usage;
        return 0;
    }
    try {
        if (command == "create") return Create(args, out);
        if (command == "list") return List(args, out, err);
        return Check(args, out);
    } catch (const UsageError& e) {
        err << "dtpack " << command << ": " << e.what() << "\nRun \"dtpack " << command << " --help\" for its usage.\n";
        return kBadArguments;
    } catch (const std::exception& e) {
        err << "dtpack " << command << ": " << e.what() << "\n";
        if (command == "create") err << "No archive was written.\n";
        return kFailed;
    }
}

}  // namespace dtpack
