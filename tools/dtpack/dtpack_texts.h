// What the archive tool prints about itself.
#pragma once

#include <string>
#include <string_view>

#include "engine/bundle_judgement.h"
#include "engine/seal_judgement.h"

namespace dtpack::texts {

// An inline constexpr variable is one object shared by every source file that includes this
// header, so the texts need no .cpp of their own.
inline constexpr std::string_view kVersion = "1.15.191000";

// The compiler joins the adjacent literals into one string, so each printed line needs its own \n;
// leave one out and two lines run together. The one-line summaries here have to agree with the
// longer texts below, one for each command.
inline constexpr std::string_view kUsage =
    "Usage: dtpack COMMAND [ARGUMENTS]\n"
    "Creates, lists and checks update archives (.dt files).\n"
    "\n"
    "Commands:\n"
    "  create OUT.dt [STORED_PATH=LOCAL_FILE ...] [--tree DIR --prefix PREFIX ...]\n"
    "                  pack files into a new archive\n"
    "  list A.dt | DIR | Update.exe\n"
    "                  print each entry: stored path, offset, data length\n"
    "  check A.dt [B.dt] | DIR | Update.exe\n"
    "                  say what the installer would refuse or stop at\n"
    "  seal DIR [--key PRIVATE.pem]\n"
    "                  write SHA256SUMS (and SHA256SUMS.sig) for the archives in DIR\n"
    "  verify DIR | Update.exe [--key PUBLIC.pem]\n"
    "                  check the seal of the archives in DIR or Update.exe as the installer will\n"
    "  bundle --setup setup.exe --out Update.exe DIR\n"
    "                  make one executable of setup.exe and the update in DIR, to be signed\n"
    "list, check and verify take a bundle (Update.exe) too, and judge what it carries.\n"
    "\n"
    "Run \"dtpack COMMAND --help\" for the details of a command, \"dtpack --version\" for the version.\n";

// Splitting at the first "=" means that a local name may hold one and a stored path may not:
// "%InstallDir%\a.txt=b=c.txt" stores the file b=c.txt under %InstallDir%\a.txt. The limits (1024
// entries, 2 GiB) and the exit statuses are typed into the text, not taken from constants, so a
// change to either has to be made here by hand; status 3 is also described at RunDtpack. Each
// backslash to be printed is doubled in the source.
inline constexpr std::string_view kCreateUsage =
    "Usage: dtpack create OUT.dt [STORED_PATH=LOCAL_FILE ...]\n"
    "                     [--tree DIR --prefix PREFIX [--base OLD] ...] [--follow-links]\n"
    "Packs files into the update archive OUT.dt. The archive is written beside OUT.dt in a new file\n"
    "of its own and replaces OUT.dt only when it is complete.\n"
    "\n"
    "  STORED_PATH=LOCAL_FILE      store LOCAL_FILE under STORED_PATH (split at the first \"=\")\n"
    "  --tree DIR --prefix PREFIX  store every file under DIR as PREFIX\\sub\\folder\\name,\n"
    "                              in byte order of the stored paths\n"
    "  --base OLD                  after --tree NEW --prefix PREFIX: store only the files of NEW that\n"
    "                              OLD (the same tree as last shipped) lacks or that differ from it\n"
    "                              byte for byte. Files of OLD that NEW no longer has are listed as\n"
    "                              warnings: an archive cannot remove a file from an installation.\n"
    "  --follow-links              follow symbolic links (and junctions) under a tree whose target\n"
    "                              lies inside that tree; without it a tree holding a link is refused\n"
    "\n"
    "Entries keep the order of the arguments. A stored path is a Windows path with backslashes,\n"
    "given in UTF-8, whose folder part begins with %InstallDir%, %WinDir%, %Fonts% or %System32%\n"
    "followed by a backslash or nothing, for example \"%InstallDir%\\Data\\readme.txt\".\n"
    "%System32% is the folder where 32-bit programs find their system files: on 64-bit Windows\n"
    "that is SysWOW64, not System32.\n"
    "Refused, naming the reason: a stored path that Windows-1251 cannot encode, one whose folder\n"
    "part does not begin with a macro, an empty, \".\" or \"..\" component, a character Windows does\n"
    "not allow in a name (<>:\"/|?* and control characters), a component ending in a dot or a\n"
    "space, a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, also with an\n"
    "extension); in a tree, anything that is neither a regular file nor a folder (a link, unless\n"
    "--follow-links, and a link leading out of the tree even then; a device, a pipe, a socket);\n"
    "no entries or more than 1024, an archive larger than 2 GiB; the same stored path twice, two that\n"
    "differ only in case, and a file and a folder of one name (\"%InstallDir%\\x\" and\n"
    "\"%InstallDir%\\X\\y.txt\"), naming both entries. Names are compared as Windows compares them\n"
    "(ASCII and Cyrillic letters without regard to case) where the paths begin with the same macro;\n"
    "where the macros lead, and so whether paths under different macros meet, only the machine knows.\n"
    "Identical contents are stored once.\n"
    "A create that takes longer than a second shows the files and bytes done on a terminal.\n"
    "Exit status 0 when the archive was written, 1 when it was refused (nothing written), 2 for\n"
    "wrong arguments, 3 when every file is the same as in its --base tree: then no archive is\n"
    "written and a file left at OUT.dt by an earlier create is removed, so that it cannot be sealed\n"
    "and shipped with this update; ship the update without that archive.\n";

inline constexpr std::string_view kListUsage =
    "Usage: dtpack list A.dt | DIR | Update.exe\n"
    "Prints one line per entry of the archive's table (of each archive of the folder DIR, or of the\n"
    "bundle Update.exe, after a line that names it): the stored path (UTF-8), the offset of its\n"
    "data block and the data length, separated by tabs (\"-\" where the length cannot be read).\n"
    "Control characters in names are shown escaped: \\xNN, and \\u00NN for U+0080 to U+009F.\n"
    "What the installer would refuse or stop at goes to the error output; the exit status is then 1.\n";

// The text follows the order of judgement: a bundle's bytes, then the seal, then the archives. An
// example of the two-archive rule: a file %WinDir%\x in A.dt meets %WinDir%\X\y.txt in B.dt, but
// the same pair under %InstallDir% is a clash only when both entries are in one archive. Paths
// under two different macros are not compared here, since their folders are known only on the
// user's machine.
inline constexpr std::string_view kCheckUsage =
    "Usage: dtpack check A.dt [B.dt] | DIR | Update.exe\n"
    "DIR and Update.exe (a bundle, see \"dtpack bundle --help\") are judged as the installer judges\n"
    "what lies beside it or what it carries: a bundle's own bytes first (cut short, altered), then\n"
    "the seal (as \"dtpack verify\" without a key; in Update.exe with the key it carries), then\n"
    "UpdatesMap.dt and UpdatesWork.dt (a name that differs only in letter case is taken, as Windows\n"
    "finds it), each line with the message the installer stops with.\n"
    "Reads the archive as the installer does and says what it would refuse or stop at, with the\n"
    "reason: an entry count outside 1..1024, a table cut short, an offset that is negative or beyond\n"
    "the end, a data length that is negative or runs past the end, a file and a folder of one name,\n"
    "and every stored path that \"dtpack create\" refuses (see \"dtpack create --help\"), one line each\n"
    "with the entry's number, its path (control characters escaped) and the reason; a line that\n"
    "names two entries names both. At the first entry whose name Windows can never create, whose\n"
    "path has no folder part, or whose file or folder meets an earlier entry's folder or file, the\n"
    "installer stops before it writes any file: a line says at which entry and with which message,\n"
    "from the installer's own code, the macros left as stored. The other paths (no macro, \".\" or\n"
    "\"..\", a trailing dot or space) it extracts wherever they lead.\n"
    "Two archives are judged together as one run: A.dt as UpdatesMap.dt, taken first, B.dt as\n"
    "UpdatesWork.dt; an entry of B.dt meets what A.dt leaves in %WinDir%, %Fonts% and %System32%.\n"
    "Paths are compared as Windows compares names where they begin with the same macro (for\n"
    "%InstallDir%, in the same archive); where the macros lead, and so whether paths under different\n"
    "macros meet, only the machine knows: the installer judges that again after expanding them.\n"
    "Exit status 0 when every archive is sound, 1 otherwise.\n";

// An earlier SHA256SUMS.sig is removed when sealing without a key because a signature belongs to
// the exact bytes of the list it was made over: beside a new list with other bytes it would no
// longer verify. The openssl commands are quoted so that the user can make or check the same files
// without dtpack.
inline constexpr std::string_view kSealUsage =
    "Usage: dtpack seal DIR [--key PRIVATE.pem]\n"
    "Checks UpdatesMap.dt and UpdatesWork.dt in DIR as \"dtpack check\" does and refuses a broken one;\n"
    "then writes DIR/SHA256SUMS, one line per archive in the format of sha256sum (\"sha256sum -c\"\n"
    "checks it). With --key, a P-256 private key in PEM form, it also writes DIR/SHA256SUMS.sig, the\n"
    "DER signature over SHA256SUMS that \"openssl dgst -sha256 -sign\" makes and\n"
    "\"openssl dgst -sha256 -verify PUBLIC.pem -signature SHA256SUMS.sig SHA256SUMS\" checks. Without\n"
    "--key a SHA256SUMS.sig of an earlier seal is removed. Each file replaces the old one only when\n"
    "complete. dtpack.exe (Windows) does not sign: seal there without --key and sign with openssl.\n"
    "The pass phrase of a key that has one is asked for on the terminal; a job without a terminal\n"
    "seals without --key and signs with \"openssl dgst -sha256 -sign KEY -passin file:FILE\".\n"
    "A setup.exe built with the public key installs only archives listed in a SHA256SUMS whose\n"
    "SHA256SUMS.sig verifies; one built without a key checks a SHA256SUMS when there is one.\n";

// The same folder can pass without --key and fail with it: a missing SHA256SUMS counts as unsealed
// in the first case and as a refusal in the second. The 64 KiB limit is the 65536 bytes named in
// SealFaultSays and SealRefusal, so the three texts have to change together.
inline constexpr std::string_view kVerifyUsage =
    "Usage: dtpack verify DIR | Update.exe [--key PUBLIC.pem]\n"
    "Update.exe (a bundle) is judged with the key its setup.exe carries, as its run will; --key must\n"
    "then be that key. Judges the seal of the archives in DIR as the installer will and prints one line per archive\n"
    "(and per fault of SHA256SUMS or SHA256SUMS.sig). With --key, as a setup.exe built with that\n"
    "public key: SHA256SUMS.sig must verify. Every archive present must be listed in SHA256SUMS\n"
    "(64 KiB at most, every line in the format of sha256sum, no file named twice) with its SHA-256.\n"
    "Without --key, as a setup.exe built without a key: a DIR with no SHA256SUMS is unsealed, and\n"
    "installed unchecked; with --key it is refused.\n"
    "Exit status 0 when the installer would accept the seal, 1 otherwise.\n";

// The size limit is 4294967296 - 65536 = 4294901760 bytes: the last 64 KiB below 4 GiB are left
// for the certificate table that signing adds. The order matters too: bundle first, then sign,
// since a setup.exe that is already signed is refused.
inline constexpr std::string_view kBundleUsage =
    "Usage: dtpack bundle --setup setup.exe --out Update.exe DIR\n"
    "Makes Update.exe: setup.exe with the update of DIR inside it (UpdatesMap.dt and/or\n"
    "UpdatesWork.dt, and SHA256SUMS and SHA256SUMS.sig when they are there), carried byte for byte\n"
    "after the program's image, before any signature, and named with their places, sizes and\n"
    "SHA-256 in a descriptor inside the image. Sign Update.exe afterwards (scripts/sign-setup.sh):\n"
    "the signature then covers the update, and Windows' own check of it covers the update too.\n"
    "Run, Update.exe installs what it carries exactly as setup.exe installs the files beside it,\n"
    "and never reads files beside itself; a bundle cut short or altered is refused before the first\n"
    "write, with or without a key built in.\n"
    "Refused, naming the reason: a --setup that is not this project's setup.exe as built (one\n"
    "already bundled, one already signed: bundle first, then sign), archives that \"dtpack check\"\n"
    "refuses, a seal the installer would refuse (judged with the key setup.exe carries: one made\n"
    "before an archive changed, one without a signature or whose signature does not verify where\n"
    "setup.exe carries a key), each with the command that mends it, and a bundle of more than 4294901760 bytes (4 GiB - 64 KiB: signed, with its\n"
    "certificate table, it must stay below 4 GiB; the table's place is a 32-bit file offset, and\n"
    "osslsigncode refuses a larger file). Update.exe is written beside itself under another name\n"
    "and replaces an old one only when complete.\n"
    "\"dtpack list\", \"check\" and \"verify\" take Update.exe as they take archives or a folder.\n";

// A folder of a --tree that holds nothing: an archive carries files, never a folder alone.
inline std::string EmptyFolderWarning(const std::string& folder) {
    // The folder's name goes in as it comes, without quotes or escapes, so the caller passes it in
    // the form to be printed. No line end is added.
    return folder + " is an empty folder: an archive carries files only, so the installation will not get it; "
                    "put a file in it (a readme, say) if the program needs the folder";
}

// What the installer does where it refuses, and the message the user sees.
inline std::string InstallerStops(const std::string& message) {
    // The message comes last and unaltered, so that a reader can match it with what the installer
    // shows.
    return "the installer stops before it writes any file, with the message: " + message;
}

// A bundle's own bytes that are not as its descriptor says: what is wrong, after "<bundle>: ".
inline std::string BundleFaultSays(const TBundleVerdict& verdict, std::uint64_t fileSize) {
    // Each fault only fills in what is wrong, and the ending they share is added once after the
    // switch. There is no default, so a compiler with switch warnings on can point out a new fault
    // that has no text; without one, the result would begin with a bare colon.
    std::string what;
    switch (verdict.Fault) {
        // Returns at once, past the shared ending: an empty string tells the caller that there is
        // nothing to report.
        case TBundleFault::None: return {};
        case TBundleFault::Unreadable: what = "it cannot be read"; break;
        case TBundleFault::NoDescriptor: what = "it is no setup.exe of this project: it has no descriptor section"; break;
        case TBundleFault::NotLoaded: what = "its descriptor is not the one the program was loaded with"; break;
        case TBundleFault::DescriptorDamaged: what = "its descriptor is damaged"; break;
        case TBundleFault::SizeDiffers:
            // The one case that uses the caller's fileSize: with 5000 the line begins "it is 5000
            // bytes long, not as its descriptor says".
            what = "it is " + std::to_string(fileSize) + " bytes long, not as its descriptor says";
            break;
        // The faults of a single part take its name from verdict.Concerned, which has to be filled
        // in for them; were it empty, the line would have no subject.
        case TBundleFault::PartCutShort: what = verdict.Concerned + " is cut short"; break;
        // Names both the image and the descriptor, because this one fault stands for a change in
        // either.
        case TBundleFault::ImageDiffers: what = "its image or descriptor differs from what the descriptor's SHA-256 says"; break;
        case TBundleFault::PaddingNotZero: what = "the bytes after its last part are not zero"; break;
        case TBundleFault::PartUnreadable: what = verdict.Concerned + " cannot be read"; break;
        case TBundleFault::PartDiffers: what = verdict.Concerned + ": its SHA-256 differs from the descriptor's"; break;
    }
    // verdict.Message is followed by a space and a new sentence, so it has to bring its own full
    // stop. With PartCutShort and "UpdatesMap.dt" the whole begins "UpdatesMap.dt is cut short:
    // the installer stops before it writes any file". Signing comes after bundling because the
    // signature has to cover the new bytes.
    return what + ": the installer stops before it writes any file, calling it damaged, with the message: " +
           verdict.Message + " Bundle the update again (dtpack bundle), then sign it";
}

// A seal's verdict on one archive or on its list, after "NAME: ".
inline std::string SealFaultSays(TSealFault fault) {
    // Each text is a phrase without a subject, since the name printed in front supplies it. Unlike
    // BundleFaultSays, no fault gives "OK" and not an empty string: verify prints a line for a
    // good archive too.
    switch (fault) {
        case TSealFault::None: return "OK";
        // Says no more than "missing", because what follows depends on the key: without one the
        // folder is unsealed, with one it is refused.
        case TSealFault::ListMissing: return "missing";
        case TSealFault::ListUnreadable: return "cannot be read: the installer stops";
        // This fault and the next two reject the list as a whole: a single bad line or repeated
        // name also discards the entries that are in order.
        case TSealFault::ListTooLarge: return "larger than 65536 bytes: the installer reads nothing from it";
        case TSealFault::ListLineOutOfFormat:
            return "not in the format of sha256sum: the installer reads nothing from it";
        case TSealFault::ListNamedTwice: return "names a file twice: the installer reads nothing from it";
        case TSealFault::SignatureMissing: return "missing";
        // The phrase stops after "with ", so the code that prints it has to add what the signature
        // was checked against; alone it would break off.
        case TSealFault::SignatureInvalid: return "does not verify with ";
        // An archive outside the list and one whose bytes changed are told apart, as the installer
        // words them differently: authenticity not confirmed here, damaged for a digest that
        // differs.
        case TSealFault::NotListed: return "not covered by the seal: the installer stops, its authenticity not confirmed";
        case TSealFault::DigestDiffers: return "its SHA-256 differs from SHA256SUMS: the installer stops, calling it damaged";
        case TSealFault::ArchiveUnreadable: return "cannot be read: the installer stops";
    }
    // Reached only by a value that matches no case; without it such a value would run off the end
    // of a function that must return a string, which is undefined behaviour.
    return {};
}

// Begins like the ListMissing text of SealFaultSays but adds the outcome for both kinds of
// setup.exe, for use where no key decides between them.
inline constexpr std::string_view kUnsealed =
    "missing: the archives are unsealed; a setup.exe built without a key installs them unchecked, one built "
    "with a key refuses them";

// Why `dtpack bundle` refuses a seal, in the vendor's terms, and the command that mends it: `archive`
// the archive concerned, `setup` the setup.exe given, `seal` the command that seals the folder.
inline std::string SealRefusal(TSealFault fault, const std::string& archive, const std::string& setup,
                               const std::string& seal) {
    // The ending for faults that a new seal mends. With "dtpack seal out" as `seal` it reads ":
    // run dtpack seal out again, then bundle". Cases that need another remedy write their own
    // ending.
    const std::string again = ": run " + seal + " again, then bundle";
    switch (fault) {
        // Leaves the switch for the empty return at the end: an empty string means no refusal.
        case TSealFault::None: break;
        case TSealFault::ListMissing:
            // The wording states that setup.exe carries a key, so it is true only for such a
            // setup.exe; without a key a missing list means an unsealed folder. It does not say
            // "again", as there is no list from an earlier seal.
            return setup + " carries the vendor's key, so users' runs install only a signed seal, and there is no "
                           "SHA256SUMS: run " + seal + ", then bundle";
        // Sealing writes SHA256SUMS anew, so the faults in the list itself, from here to a file
        // named twice, share one remedy.
        case TSealFault::ListUnreadable: return "SHA256SUMS cannot be read" + again;
        case TSealFault::ListTooLarge: return "SHA256SUMS is larger than 65536 bytes, and the installer reads nothing from it" + again;
        case TSealFault::ListLineOutOfFormat:
            return "SHA256SUMS has a line out of the format of sha256sum, and the installer reads nothing from it" + again;
        case TSealFault::ListNamedTwice: return "SHA256SUMS names a file twice, and the installer reads nothing from it" + again;
        case TSealFault::SignatureMissing:
            // Here `seal` has to be a command that signs: sealing without --key writes no
            // signature, and the next bundle would be refused for the same reason.
            return setup + " carries the vendor's key, and SHA256SUMS is not signed (no SHA256SUMS.sig): run " + seal +
                   ", then bundle";
        case TSealFault::SignatureInvalid:
            // Sealing again with the same private key would fail again, so the text offers the two
            // ways to make the keys a pair: change the signing key, or rebuild setup.exe with the
            // matching public key.
            return "SHA256SUMS.sig does not verify with the key " + setup +
                   " carries: sign with the private key of the public key that setup.exe was built with (" + seal +
                   "), or build setup.exe with the public key of the key you sign with";
        // `archive` is used from this case on; the faults above concern the list or its signature,
        // so its value does not matter there.
        case TSealFault::NotListed: return "SHA256SUMS does not list " + archive + ": the seal was made before it" + again;
        case TSealFault::DigestDiffers:
            // With "UpdatesMap.dt" and "dtpack seal out" this reads "the seal was made before
            // UpdatesMap.dt changed: run dtpack seal again (dtpack seal out), then bundle".
            return "the seal was made before " + archive + " changed: run dtpack seal again (" + seal + "), then bundle";
        // Names no command: a new seal would have to read the same archive to compute its SHA-256.
        case TSealFault::ArchiveUnreadable: return archive + " cannot be read";
    }
    return {};
}

}  // namespace dtpack::texts
