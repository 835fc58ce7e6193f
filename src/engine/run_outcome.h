// How one update run ended, as the finish page and the exit status tell it.
#pragma once

enum class TRunOutcome {
    Complete,    // every entry of every archive present was written
    Failed,      // a failure stopped the run; its message was shown
    Aborted,     // the user confirmed the abort
    Incomplete,  // the run went to its end, but an entry was skipped
};
