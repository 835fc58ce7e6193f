/*
 * Translates a run's outcome into the exit status of the process, and a status into its
 * explanation by searching a table with one row for each status.
 */
#include "app/exit_status.h"

#include "global/ui_texts.h"

const TExitStatusRow kExitStatusRows[7] = {
    {esComplete, texts::kStatusComplete},   {esFailed, texts::kStatusFailed},
    {esClosedBeforeStart, texts::kStatusClosed}, {esAborted, texts::kStatusAborted},
    {esIncomplete, texts::kStatusIncomplete},   {esBadCommandLine, texts::kStatusBadCommandLine},
    {esLogUnusable, texts::kStatusLogUnusable},
};

TExitStatus ExitStatusOf(TRunOutcome outcome) {
    switch (outcome) {
        case TRunOutcome::Complete: return esComplete;
        case TRunOutcome::Aborted: return esAborted;
        case TRunOutcome::Incomplete: return esIncomplete;
        case TRunOutcome::Failed: break;
    }
    // Failed, and a value that no case names, end here, so an unknown outcome never reports
    // success.
    return esFailed;
}

std::string_view ExitStatusMeaning(TExitStatus status) {
    for (const TExitStatusRow& row : kExitStatusRows)
        if (row.Status == status) return row.Meaning;
    return {};
}
