#include "app/form_run_host_win.h"

#include <commctrl.h>

#include "global/application_win.h"
#include "global/dialogs_win.h"
#include "global/win_error_win.h"

namespace {

constexpr UINT_PTR kPacedLabelSubclass = 1;

// A static control draws a new text at once, inside SetWindowText. During a run the label only
// takes the text (its window text, and the accessibility event) and is painted with the frame,
// so that each new caption is drawn once.
LRESULT CALLBACK PacedLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_SETTEXT) return DefWindowProcW(window, message, wParam, lParam);
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

TFormRunHost::TFormRunHost(TFormMain& form, TClock clock)
    : form_(form), clock_(clock ? std::move(clock) : [] { return static_cast<std::uint64_t>(GetTickCount64()); }) {
    if (!SetWindowSubclass(form_.LabelFileName, PacedLabelProc, kPacedLabelSubclass, 0))
        RaiseLastError("SetWindowSubclass");
    form_.ProgressBar.SetDrawAtOnce(false);
    // Room for the label of any file name (255 characters, each of up to three bytes), so that an
    // entry's turn that only reports allocates nothing for its label.
    caption_.reserve(kCaptionRoom);
}

TFormRunHost::~TFormRunHost() {
    ShowChanged();
    RemoveWindowSubclass(form_.LabelFileName, PacedLabelProc, kPacedLabelSubclass);
    form_.ProgressBar.SetDrawAtOnce(true);
    RedrawWindow(form_.Handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TFormRunHost::ShowChanged() {
    if (captionChanged_) {
        form_.SetControlText(form_.LabelFileName, caption_);
        captionChanged_ = false;
        InvalidateRect(form_.LabelFileName, nullptr, TRUE);
    }
    form_.ProgressBar.InvalidateChanged();
}

void TFormRunHost::SetFileNameCaption(const std::string& caption) {
    caption_.assign(caption);
    captionChanged_ = true;
}
void TFormRunHost::SetGaugePosition(std::int32_t position) { form_.ProgressBar.SetPosition(position); }

// Nothing is marked for painting between frames, so that an empty queue stays cheap to look at.
void TFormRunHost::ProcessMessages() {
    const std::uint64_t now = clock_();
    if (!lastFrame_ || now - *lastFrame_ >= kFrameMs) {
        Frame(now);
    } else if (now - lastLook_ >= kQueueMs) {
        lastLook_ = now;
        Application.ProcessMessagesExceptPaint([this] { ShowChanged(); });
    }
}

void TFormRunHost::ProcessQueuedMessages() { Frame(clock_()); }

void TFormRunHost::Frame(std::uint64_t now) {
    lastFrame_ = lastLook_ = now;
    ShowChanged();
    Application.ProcessMessages();
}

bool TFormRunHost::Paused() const { return form_.Paused; }

int TFormRunHost::AskUser(const std::string& text, unsigned buttons) {
    ShowChanged();
    return form_.Ask(text, buttons);
}
std::string TFormRunHost::InstallPathText() const { return form_.ControlText(form_.EInstallPath); }
void TFormRunHost::SetGaugeMaximum(std::int32_t maximum) { form_.ProgressBar.SetMaximum(maximum); }
void TFormRunHost::ShowGauge() { form_.ProgressBar.Show(); }
bool TFormRunHost::Aborted() const { return form_.Aborted; }
void TFormRunHost::ShowError(const std::string& caption, const std::string& text) {
    ShowChanged();
    ::ShowError(caption, text);
}
