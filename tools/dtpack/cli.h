// The archive tool's commands, apart from main so that tests run them in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dtpack/progress.h"

namespace dtpack {

// Exit status: 0 done, 1 the work failed or the archive is unsound, 2 the arguments are wrong,
// 3 a create against --base in which no file changed (no archive written, none left at OUT.dt).
// `args` are UTF-8 and do not include the program's name.
// `progress` says where a long create shows its progress (nowhere by default).
int RunDtpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const ProgressOutput& progress = {});

}  // namespace dtpack
