// The update under /S: the folder the wizard would propose (the same discovery) or the one named
// by /D=, the same engine with a host that has no window, and the outcome as an exit status.
#pragma once

#include <optional>
#include <string>

#include "app/exit_status.h"

class TSetupLog;

// A folder that does not exist is not created: the run fails with the message the wizard would
// give. Nobody can be asked whether to install into a folder without the installed program, so
// a folder named by /D= counts as the answer "Да", and a proposed one as "Отмена" (the run then
// fails): an unattended run never installs into a folder it merely guessed.
TExitStatus RunUnattended(const std::optional<std::string>& namedFolder, TSetupLog* log);
