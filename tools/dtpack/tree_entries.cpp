/*
 * Collects the files below a folder, with their relative paths in Windows form, and turns them
 * into entries for packing. WalkTree runs one TreeWalk, which descends depth first, follows links
 * only if the options allow it, and sorts the result by relative path. TreeEntries then puts the
 * stored prefix before each path. An item that cannot be packed stops the walk with a PackError
 * instead of being skipped.
 */
#include "dtpack/tree_entries.h"

#include <algorithm>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/platform.h"
#include "dtpack/utf8_path.h"
#include "global/path_text.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

// Works on the text of the paths, so both must already be resolved. Against /tree, /tree/sub gives
// "sub" and is inside, while /other gives "../other" and is not; a name such as "..x" is no climb,
// since whole components are compared.
bool Inside(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

class TreeWalk {
public:
    TreeWalk(const fs::path& root, const TreeOptions& options) : root_(root), options_(options) {}

    // Meant to run once per object, as it moves the collected files out. EmptyFolders has its
    // answer only afterwards.
    std::vector<TreeFile> Run() {
        std::error_code error;
        if (!fs::is_directory(root_, error)) throw PackError(Quoted(root_) + " is not a folder");
        const auto resolved = ResolvedPath(root_);
        if (!resolved) throw PackError("cannot read the folder " + Quoted(root_));
        resolvedRoot_ = *resolved;
        // The root is resolved first, because FollowLink measures each link target against
        // resolvedRoot_.
        Walk(root_, resolvedRoot_, "");
        std::sort(files_.begin(), files_.end(),
                  [](const TreeFile& a, const TreeFile& b) { return a.Relative < b.Relative; });
        return std::move(files_);
    }

    // The folders that held nothing at all, in the order they were met.
    const std::vector<fs::path>& EmptyFolders() const { return empty_; }

private:
    // `resolved` is where `dir` really is; the folders being walked are kept to recognise a loop.
    void Walk(const fs::path& dir, const fs::path& resolved, const std::string& relative) {
        open_.push_back(resolved);
        // The listing is read in full before any descent, so no directory handle stays open while
        // subfolders are walked, and the catch below covers only errors of this one folder.
        std::vector<fs::path> names;
        try {
            for (const fs::directory_entry& item : fs::directory_iterator(dir)) names.push_back(item.path());
        } catch (const fs::filesystem_error& e) {
            throw PackError("cannot read the folder " + Quoted(dir) + ": " + e.code().message());
        }
        if (names.empty()) empty_.push_back(dir);
        for (const fs::path& path : names) {
            const std::string name = Utf8FromPath(path.filename());
            // A backslash in a name would become a folder boundary on Windows.
            if (name.find('\\') != std::string::npos) throw PackError(Quoted(path) + " has a backslash in its name");
            const std::string itemRelative = relative.empty() ? name : relative + "\\" + name;
            // For an item that is no link, the real place is the real folder plus its name. A link
            // replaces this below.
            fs::path target = resolved / path.filename();
            TEntryKind kind = KindOf(path);
            if (kind == TEntryKind::Link) {
                target = FollowLink(path);
                kind = KindOf(target);
            }
            if (kind == TEntryKind::File) {
                // The identity is taken now and travels with the entry, so that later steps have
                // both the path and the file that was found under it.
                const auto identity = IdentityOf(target);
                if (!identity) throw PackError("cannot read " + Quoted(path));
                files_.push_back(TreeFile{itemRelative, target, *identity});
            } else if (kind == TEntryKind::Folder) {
                // Only the folders on the way down to this one count. A link to a folder elsewhere
                // in the tree is walked again under the link's own name, while a link to a parent
                // would recurse without end.
                if (std::find(open_.begin(), open_.end(), target) != open_.end())
                    throw PackError(Quoted(path) + " is a link to a folder that holds it: the tree would never end");
                // The path as it was met goes along for reading and messages, the resolved one for
                // the loop check and the sources.
                Walk(path, target, itemRelative);
            } else {
                throw PackError(Quoted(path) + " is neither a regular file nor a folder (a device, a pipe or a "
                                               "socket): --tree packs only those");
            }
        }
        open_.pop_back();
    }

    fs::path FollowLink(const fs::path& link) {
        if (!options_.FollowLinks)
            throw PackError(Quoted(link) + " is a symbolic link: --tree packs only regular files and folders; "
                                           "--follow-links follows links that stay inside the tree");
        const auto target = ResolvedPath(link);
        if (!target) throw PackError(Quoted(link) + " is a symbolic link that leads nowhere");
        // A link to the root itself passes this test and is then refused in Walk, where open_
        // holds the root throughout.
        if (!Inside(*target, resolvedRoot_) && *target != resolvedRoot_)
            throw PackError(Quoted(link) + " is a symbolic link to " + Quoted(*target) + ", outside the tree " +
                            Quoted(root_) + ": it is not packed, even with --follow-links");
        return *target;
    }

    fs::path root_;
    fs::path resolvedRoot_;
    TreeOptions options_;
    std::vector<fs::path> open_;
    std::vector<TreeFile> files_;
    std::vector<fs::path> empty_;
};

}  // namespace

std::vector<TreeFile> WalkTree(const fs::path& dir, const TreeOptions& options, std::vector<fs::path>* emptyFolders) {
    TreeWalk walk(dir, options);
    std::vector<TreeFile> files = walk.Run();
    if (emptyFolders) {
        *emptyFolders = walk.EmptyFolders();
        // The order in which a directory lists its items is not specified, so sorting makes the
        // result repeatable.
        std::sort(emptyFolders->begin(), emptyFolders->end());
    }
    return files;
}

std::vector<PackEntry> TreeEntries(const std::vector<TreeFile>& files, std::string_view prefix) {
    const std::string folder = StripTrailingBackslashes(prefix);
    std::vector<PackEntry> entries;
    // The backslash is added here, so the prefix is stripped of its own first: "%InstallDir%\" and
    // "data\a.txt" give "%InstallDir%\data\a.txt".
    for (const TreeFile& file : files) entries.push_back(PackEntry{folder + "\\" + file.Relative, file.Source, file.Identity});
    return entries;
}

}  // namespace dtpack
