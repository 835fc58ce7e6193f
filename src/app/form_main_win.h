// The wizard window: a white header over four pages, one shown at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/form_keyboard_win.h"
#include "app/gauge_win.h"
#include "app/dpi_fonts_win.h"
#include "engine/run_outcome.h"

class TFormMain;
class TSetupLog;

enum class TControlKind { Panel, Notebook, Page, Image, EffectLabel, Label, FixedLabel, Button, SmallButton, Edit, Gauge };
enum class TFontRole { Normal, Bold, Prompt, Version };

// One row of the window definition; places and sizes in 96-dpi pixels, relative to the parent.
struct TControlDef {
    TControlKind Kind;
    const char* Name;
    HWND* Parent;  // nullptr: the window itself
    HWND* Handle;
    int Left, Top, Width, Height;
    std::string Caption;
    TFontRole Font = TFontRole::Normal;
    COLORREF TextColor = CLR_INVALID;  // the system's window-text colour
    int TabOrder = 0;                  // from 1 within a page; 0 never takes the focus
    void (TFormMain::*OnClick)() = nullptr;
    bool Default = false;  // the page's default button
};

class TFormMain {
public:
    // Builds the window and every control, then runs FormCreate; an error escaping FormCreate is
    // shown in the application error box and the creation goes on. The first form created is the
    // application's main window.
    // `log`: the log that /LOG= asked for, which sees the creation's discovery error too.
    explicit TFormMain(TSetupLog* log = nullptr);
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;
    ~TFormMain();

    // FormShow, then the first placement (centred on the virtual screen), then visible.
    void Show();
    HWND Handle = nullptr;

    // The controls, as named in the window definition.
    HWND PanelCaption = nullptr, Image1 = nullptr, LabelPrompt = nullptr, LabelVersion = nullptr;
    HWND Notebook1 = nullptr, Wellcome = nullptr, Settings = nullptr, Progress = nullptr, Finish = nullptr;
    HWND Label10 = nullptr, Label9 = nullptr, Label1 = nullptr, BNextWellcome = nullptr, BCancelWellcome = nullptr;
    HWND Label3 = nullptr, EInstallPath = nullptr, BBrowsePath = nullptr, Label2 = nullptr, BPrevSett = nullptr,
         BNextSett = nullptr, BCancelSett = nullptr;
    HWND Label6 = nullptr, LabelFileName = nullptr, BCancelProgress = nullptr;
    TGauge ProgressBar;
    HWND LabelFinishOk = nullptr, LabelFinishBad = nullptr, BCancelFinish = nullptr;

    // The executable's folder, found when the window is created; the run looks for the archives there.
    std::string SourceDir;
    // The executable's path when it carries the update itself: the run then reads only that.
    std::string BundlePath;
    std::vector<std::uint8_t> BundleDescriptor;  // the descriptor the program was loaded with

    // The run-control flags, false when the window has been created (and nowhere else reset).
    bool Installing = false;
    bool Paused = false;
    bool Aborted = false;

    // How the one run of this start ended; none while "Начать" has not started it.
    std::optional<TRunOutcome> Outcome;
    // The log that /LOG= asked for, owned by the program's start; none without it.
    TSetupLog* Log = nullptr;

    // Handlers, in the order of the class.
    void FormCreate();
    void FormShow();
    void BNextWellcomeClick();
    void BNextSettClick();
    void BPrevSettClick();
    void BBrowsePathClick();
    void BCancelClick();
    void close2Click();

    // What the handlers and the engine use of the window.
    int PageIndex() const { return pageIndex_; }
    // Outside 0..3 or the page shown changes nothing. A focus inside the page container moves to
    // the first control of the new page in tab order.
    void ShowPage(int index);
    // Into the edit field, the focus selects its whole text.
    void FocusControl(HWND control) { keyboard_.FocusControl(control); }
    std::string ControlText(HWND control) const;
    void SetControlText(HWND control, const std::string& text);
    void SetLabelVisible(HWND label, bool visible);
    // Closing asks nothing: it posts a quit request, and the window stays until the main loop sees it.
    void Close();
    // Every question of the wizard and of its run: AskUser, with the question and the answer logged.
    int Ask(const std::string& text, unsigned buttons);

    // The focusable controls of the shown page in tab order.
    std::vector<HWND> TabOrder() const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // form_layout_win.cpp
    std::vector<TControlDef> Definition();
    void CreateControls();
    void ApplyLayout(UINT dpi);
    void SizeClientArea(UINT dpi);
    const TControlDef* DefinitionOf(HWND control) const;
    HWND DefaultButton() const;

    void Command(HWND control);
    LRESULT ControlColor(HDC dc, HWND control);
    void RemoveSystemMenuItems();
    void PlaceFirstTime();

    std::vector<TControlDef> definition_;
    HWND pages_[4] = {};
    int pageIndex_ = -1;
    UniqueFont fonts_[4];
    UniqueBrush white_;
    UniqueBrush face_;
    bool placed_ = false;
    TFormKeyboard keyboard_;
};
