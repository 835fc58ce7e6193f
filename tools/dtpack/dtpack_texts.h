// What the archive tool prints about itself.
#pragma once

#include <string_view>

namespace dtpack::texts {

inline constexpr std::string_view kUsage =
    "Usage: dtpack COMMAND [ARGUMENTS]\n"
    "Creates, lists and checks update archives (.dt files).\n"
    "\n"
    "Commands:\n"
    "  create OUT.dt [STORED_PATH=LOCAL_FILE ...] [--tree DIR --prefix PREFIX ...]\n"
    "                  pack files into a new archive\n"
    "  list A.dt       print each entry: stored path, offset, data length\n"
    "  check A.dt      say what the installer would refuse or stop at\n"
    "\n"
    "Run \"dtpack COMMAND --help\" for the details of a command.\n";

inline constexpr std::string_view kCreateUsage =
    "Usage: dtpack create OUT.dt [STORED_PATH=LOCAL_FILE ...] [--tree DIR --prefix PREFIX ...]\n"
    "Packs files into the update archive OUT.dt. The archive is written beside OUT.dt under\n"
    "another name and replaces OUT.dt only when it is complete.\n"
    "\n"
    "  STORED_PATH=LOCAL_FILE      store LOCAL_FILE under STORED_PATH (split at the first \"=\")\n"
    "  --tree DIR --prefix PREFIX  store every file under DIR as PREFIX\\sub\\folder\\name,\n"
    "                              in byte order of the stored paths\n"
    "\n"
    "Entries keep the order of the arguments. A stored path is a Windows path with backslashes,\n"
    "given in UTF-8; its folder part may begin with %InstallDir%, %WinDir%, %Fonts% or %System32%,\n"
    "for example \"%InstallDir%\\Data\\readme.txt\". Refused: a stored path that Windows-1251 cannot\n"
    "encode, one without a folder part or with an empty file name, no entries or more than 1024,\n"
    "an archive larger than 2 GiB. Identical contents are stored once.\n";

inline constexpr std::string_view kListUsage =
    "Usage: dtpack list A.dt\n"
    "Prints one line per entry of the archive's table: the stored path (UTF-8), the offset of its\n"
    "data block and the data length, separated by tabs (\"-\" where the length cannot be read).\n"
    "What the installer would refuse or stop at goes to the error output; the exit status is then 1.\n";

inline constexpr std::string_view kCheckUsage =
    "Usage: dtpack check A.dt\n"
    "Reads the archive as the installer does and says what it would refuse or stop at, with the\n"
    "reason: an entry count outside 1..1024, a table cut short, an offset that is negative or beyond\n"
    "the end, a data length that is negative or runs past the end, a stored path without a folder\n"
    "part. Exit status 0 when the archive is sound, 1 otherwise.\n";

}  // namespace dtpack::texts
