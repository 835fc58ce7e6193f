#include "app/form_run_host_win.h"

#include "global/application_win.h"
#include "global/dialogs_win.h"

// The label is drawn when pending messages are next processed; the gauge draws at once itself.
void TFormRunHost::SetFileNameCaption(const std::string& caption) { form_.SetControlText(form_.LabelFileName, caption); }
void TFormRunHost::SetGaugePosition(std::int32_t position) { form_.ProgressBar.SetPosition(position); }
void TFormRunHost::ProcessMessages() { Application.ProcessMessages(); }
bool TFormRunHost::Paused() const { return form_.Paused; }
int TFormRunHost::AskUser(const std::string& text, unsigned buttons) { return ::AskUser(text, buttons); }
std::string TFormRunHost::InstallPathText() const { return form_.ControlText(form_.EInstallPath); }
void TFormRunHost::SetGaugeMaximum(std::int32_t maximum) { form_.ProgressBar.SetMaximum(maximum); }
void TFormRunHost::ShowGauge() { form_.ProgressBar.Show(); }
bool TFormRunHost::Aborted() const { return form_.Aborted; }
void TFormRunHost::ShowError(const std::string& caption, const std::string& text) { ::ShowError(caption, text); }
