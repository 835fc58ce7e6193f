// The elevated run never follows a junction that a user without administrator rights made (a
// folder any user can create, such as C:\Logs, turned into a junction to a program's folder):
// the process's redirection trust policy, where this Windows has it.
#pragma once

// Asks Windows to enforce the policy for this process, for the rest of its life. True only when
// Windows reads the policy back as enforced; false, quietly, where Windows has no such policy or
// refuses it (Windows 10 before the policy existed), and the run goes on as before.
bool EnforceRedirectionTrust() noexcept;
