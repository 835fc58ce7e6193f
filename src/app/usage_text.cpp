#include "app/usage_text.h"

#include "app/exit_status.h"
#include "global/ui_texts.h"

const TSwitchRow kSwitchRows[4] = {
    {texts::kSwitchSilentName, texts::kSwitchSilent},
    {texts::kSwitchFolderName, texts::kSwitchFolder},
    {texts::kSwitchLogName, texts::kSwitchLog},
    {texts::kSwitchHelpName, texts::kSwitchHelp},
};

std::string IdentityLine(const TUpdateIdentity& identity) {
    return identity.Version.empty() ? std::string() : texts::UpdateIdentity(identity.Version, identity.Name);
}

std::string UsageText(const TUpdateIdentity& identity) {
    const std::string named = IdentityLine(identity);
    // /D= last: it takes the rest of the line.
    std::string text = (named.empty() ? std::string() : named + "\n\n") + std::string(texts::kProgramFileName) + " [" + std::string(texts::kSwitchSilentName) + "] [" +
                       std::string(texts::kSwitchLogName) + "] [" + std::string(texts::kSwitchFolderName) + "]\n\n" +
                       std::string(texts::kSwitchesHeading) + "\n";
    // A switch's meaning may wrap in the box; a tab would not line the long names up anyway.
    for (const TSwitchRow& row : kSwitchRows)
        text += std::string(row.Name) + std::string(texts::kSwitchDash) + std::string(row.Meaning) + "\n";
    text += "\n" + std::string(texts::kExitStatusesHeading) + "\n";
    for (const TExitStatusRow& row : kExitStatusRows)
        text += std::to_string(row.Status) + "\t" + std::string(row.Meaning) + "\n";
    text.pop_back();
    return text;
}
