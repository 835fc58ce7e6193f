// The descriptor this program reserves for the update a bundle carries (engine/bundle_format.h).
#pragma once

// True once dtpack has filled in the running program's descriptor: it carries an update (or a
// descriptor damaged since, which the run then refuses). A setup.exe as built carries nothing.
bool ProgramCarriesUpdate();
