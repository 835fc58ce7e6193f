/*
 * Runs one extraction with a context, host and message store made afresh, so none of these carries
 * over between calls.
 */
#include "support/extract_once.h"

#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "support/scripted_host.h"

std::string ExtractOnce(const std::string& archive, const std::string& installDir) {
    TRunContext run;
    run.InstallDir = installDir;
    TScriptedHost host;
    TMessages messages;
    ExtractArchive(archive, messages, run, host);
    return messages.Error;
}
