// The window definition: every control with its place, size, caption, font, tab order and handler,
// and the code that builds and scales the controls from it.

#include <algorithm>

#include "app/effect_label_win.h"
#include "app/form_main_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "global/window_class_win.h"

namespace {

constexpr wchar_t kContainerClass[] = L"BrisquelPanel";
// A COLORREF keeps red in its lowest byte: 153 + 204 * 256 + 255 * 65536 = 16764057.
constexpr COLORREF kHeaderBlue = RGB(153, 204, 255);  // 16764057
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr int kClientWidth = 384;
// In 96-dpi pixels: the header's 81 and the notebook's 202 below it make up the 283.
constexpr int kClientHeight = 283;

const wchar_t* ClassOf(TControlKind kind) {
    switch (kind) {
    case TControlKind::Panel:
    case TControlKind::Notebook:
    case TControlKind::Page:
        return kContainerClass;
    case TControlKind::EffectLabel:
        return kEffectLabelClass;
    case TControlKind::Image:
    case TControlKind::Label:
    case TControlKind::FixedLabel:
        return L"STATIC";
    case TControlKind::Button:
    case TControlKind::SmallButton:
        return L"BUTTON";
    case TControlKind::Edit:
        return L"EDIT";
    // The gauge creates its own window through ProgressBar.Create, so CreateControls never asks
    // for its class.
    case TControlKind::Gauge:
        break;
    }
    return nullptr;
}

DWORD StyleOf(const TControlDef& row) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    switch (row.Kind) {
    case TControlKind::Panel:
    case TControlKind::Notebook:
        return style | WS_VISIBLE | WS_CLIPCHILDREN;
    case TControlKind::Page:
        return style | WS_CLIPCHILDREN;  // all hidden and disabled until shown
    case TControlKind::Image:
        return style | WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE;
    case TControlKind::EffectLabel:
        return style | WS_VISIBLE;
    case TControlKind::Label:
        // One line: a label sized to its text must not wrap its last character onto a hidden second line.
        return style | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    case TControlKind::FixedLabel:
        return style | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    case TControlKind::Button:
        return style | WS_VISIBLE | WS_TABSTOP | (row.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    case TControlKind::SmallButton:
        // Without WS_TABSTOP, and with tab order 0 in its row: Tab and the arrows pass this button
        // by.
        return style | WS_VISIBLE | BS_PUSHBUTTON;
    case TControlKind::Edit:
        // ES_AUTOHSCROLL lets a path longer than the field scroll; without it, typing would stop
        // at the right edge.
        return style | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    case TControlKind::Gauge:
        break;
    }
    return style;
}

// For these kinds ApplyLayout measures the text and ignores the width and height of the row. A
// FixedLabel keeps the size of its row, whatever text it is given.
bool SizesItself(TControlKind kind) { return kind == TControlKind::Label || kind == TControlKind::EffectLabel; }

}  // namespace

// A row gives kind, name, parent, handle, left, top, width, height and caption, then optionally
// font, text colour, tab order, click handler and the default flag. Places are 96-dpi pixels
// relative to the parent. Parent and handle are addresses of members that CreateControls fills row
// by row, so the row of a container must stand before the rows of its children. The rows point
// into this form and are valid only as long as it lives.
std::vector<TControlDef> TFormMain::Definition() {
    using K = TControlKind;
    using F = TFontRole;
    using std::string;
    // A filler for rows that need one of the later fields but have no text colour of their own.
    const COLORREF plain = CLR_INVALID;
    return {
        {K::Panel, "PanelCaption", nullptr, &PanelCaption, 0, 0, 384, 81, ""},
        {K::Image, "Image1", &PanelCaption, &Image1, 16, 22, 32, 32, ""},
        {K::EffectLabel, "LabelPrompt", &PanelCaption, &LabelPrompt, 56, 26, 127, 25, string(texts::kProductLabel), F::Prompt, kHeaderBlue},
        {K::EffectLabel, "LabelVersion", &PanelCaption, &LabelVersion, 228, 32, 119, 19, string(texts::kVersionLabel), F::Version, kHeaderBlue},
        {K::Notebook, "Notebook1", nullptr, &Notebook1, 0, 81, 384, 202, ""},
        {K::Page, "Wellcome", &Notebook1, &Wellcome, 0, 0, 384, 202, ""},
        {K::Page, "Settings", &Notebook1, &Settings, 0, 0, 384, 202, ""},
        {K::Page, "Progress", &Notebook1, &Progress, 0, 0, 384, 202, ""},
        {K::Page, "Finish", &Notebook1, &Finish, 0, 0, 384, 202, ""},

        {K::Label, "Label10", &Wellcome, &Label10, 28, 28, 245, 13, string(texts::kWelcomeTitle), F::Bold},
        {K::Label, "Label9", &Wellcome, &Label9, 28, 56, 153, 13, string(texts::kWelcomeHint)},
        {K::Label, "Label1", &Wellcome, &Label1, 28, 84, 233, 13, string(texts::kCloseProgramsHint)},
        {K::Button, "BNextWellcome", &Wellcome, &BNextWellcome, 196, 168, 75, 25, string(texts::kButtonNext), F::Normal, plain, 2,
         &TFormMain::BNextWellcomeClick, true},
        {K::Button, "BCancelWellcome", &Wellcome, &BCancelWellcome, 280, 168, 75, 25, string(texts::kButtonCancel), F::Normal, plain, 1,
         &TFormMain::BCancelClick},

        {K::Label, "Label3", &Settings, &Label3, 28, 56, 229, 13, string(texts::kInstallPathPrompt)},
        {K::Edit, "EInstallPath", &Settings, &EInstallPath, 40, 74, 301, 21, "", F::Normal, plain, 4},
        {K::SmallButton, "BBrowsePath", &Settings, &BBrowsePath, 344, 72, 23, 22, string(texts::kBrowseButton), F::Normal, plain, 0,
         &TFormMain::BBrowsePathClick},
        {K::Label, "Label2", &Settings, &Label2, 30, 100, 340, 13,
         string(texts::kInstallPathHint), F::Normal, kGrey},
        {K::Button, "BPrevSett", &Settings, &BPrevSett, 112, 168, 75, 25, string(texts::kButtonBack), F::Normal, plain, 3,
         &TFormMain::BPrevSettClick},
        {K::Button, "BNextSett", &Settings, &BNextSett, 196, 168, 75, 25, string(texts::kButtonStart), F::Normal, plain, 1,
         &TFormMain::BNextSettClick, true},
        {K::Button, "BCancelSett", &Settings, &BCancelSett, 280, 168, 75, 25, string(texts::kButtonCancel), F::Normal, plain, 2,
         &TFormMain::BCancelClick},

        {K::Label, "Label6", &Progress, &Label6, 28, 28, 124, 13, string(texts::kProgressTitle), F::Bold},
        {K::FixedLabel, "LabelFileName", &Progress, &LabelFileName, 28, 56, 333, 13, string(texts::kPreparing)},
        {K::Gauge, "ProgressBar", &Progress, &ProgressBar.Handle, 26, 74, 333, 20, ""},
        {K::Button, "BCancelProgress", &Progress, &BCancelProgress, 280, 168, 75, 25, string(texts::kButtonAbortRun), F::Normal, plain, 1,
         &TFormMain::BCancelClick},

        {K::Label, "LabelFinishOk", &Finish, &LabelFinishOk, 28, 28, 210, 13, string(texts::kFinishedOk), F::Bold},
        {K::Label, "LabelFinishBad", &Finish, &LabelFinishBad, 28, 28, 157, 13, string(texts::kFinishedBad), F::Bold},
        {K::Button, "BCancelFinish", &Finish, &BCancelFinish, 280, 168, 75, 25, string(texts::kButtonClose), F::Normal, plain, 1,
         &TFormMain::BCancelClick},
    };
}

// Serves the header, the notebook and the pages, which share one window class and differ in the
// fill colour that CreateControls stores in their user data.
LRESULT CALLBACK TFormMain::ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        // DC_BRUSH is a stock brush that takes its colour from the device context, so no brush is
        // created here and none has to be deleted.
        SetDCBrushColor(reinterpret_cast<HDC>(wParam), static_cast<COLORREF>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        return 1;
    }
    // The form answers for every control: colours, clicks.
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        // Goes straight to the top-level window, past the containers in between. The result must
        // be handed back: for the colour messages it is the brush the asking control paints its
        // background with, the effect labels included.
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Creates the windows in table order, all at size 0; ApplyLayout gives them place, size and font
// afterwards. Both window classes must be registered before the loop, or CreateWindowExW fails and
// the error is raised. The table is kept in definition_, because the layout and the lookups below
// read it again.
void TFormMain::CreateControls() {
    RegisterWindowClass(kContainerClass, ContainerProc);
    RegisterEffectLabelClass();

    definition_ = Definition();
    // Ids follow the row order: the first row gets 101, the second 102, and the gauge uses one up
    // too. A row put in between shifts the ids of the rows after it.
    int id = 100;
    for (const TControlDef& row : definition_) {
        // The parent's handle is read only now, when its own row has already filled it. A row
        // without a parent lies directly on the form.
        const HWND parent = row.Parent ? *row.Parent : Handle;
        ++id;
        if (row.Kind == TControlKind::Gauge) {
            ProgressBar.Create(parent, id);
            continue;
        }
        const DWORD exStyle = row.Kind == TControlKind::Edit ? WS_EX_CLIENTEDGE : 0;
        const HWND control = CreateWindowExW(exStyle, ClassOf(row.Kind), Widen(row.Caption).c_str(), StyleOf(row), 0, 0, 0, 0,
                                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                             GetModuleHandleW(nullptr), nullptr);
        if (!control) RaiseLastError(std::string("CreateWindowExW ") + row.Name);
        *row.Handle = control;
        // The fill colour for ContainerProc: white for the header, the system's button face for
        // the notebook and the pages. The system colour is read once, at creation.
        if (row.Kind == TControlKind::Panel || row.Kind == TControlKind::Notebook || row.Kind == TControlKind::Page)
            SetWindowLongPtrW(control, GWLP_USERDATA,
                              static_cast<LONG_PTR>(row.Kind == TControlKind::Panel ? RGB(255, 255, 255)
                                                                                    : GetSysColor(COLOR_BTNFACE)));
        if (row.Kind == TControlKind::Page) EnableWindow(control, FALSE);
        if (row.Kind == TControlKind::EffectLabel) SendMessageW(control, kEffectLabelSetColor, row.TextColor, 0);
        // Zero asks for the largest limit an edit control allows, in place of its default of 32767
        // characters.
        if (row.Kind == TControlKind::Edit) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    }
    // This order fixes the page numbers: FormShow asks for 0, the welcome page, and
    // BNextWellcomeClick for 1, the settings. TabOrder and DefaultButton compare the parents of
    // the rows with the entry at pageIndex_.
    pages_[0] = Wellcome;
    pages_[1] = Settings;
    pages_[2] = Progress;
    pages_[3] = Finish;
}

// Sizes the outer window so that the client area gets the scaled design size: at 144 dpi 384 by
// 283 becomes 576 by 425, as MulDiv rounds 424.5 up.
void TFormMain::SizeClientArea(UINT dpi) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_EXSTYLE));
    RECT frame{0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    // Looked up at run time because systems before Windows 10 1607 lack it; a direct import would
    // keep the program from starting there. Where it is missing or fails, the frame is computed
    // without regard to the given dpi.
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (!(adjustForDpi && adjustForDpi(&frame, style, FALSE, exStyle, dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // After the adjustment left and top are usually negative, as border and caption lie outside
    // the client area; the differences are the full outer size.
    SetWindowPos(Handle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Can run again for another dpi: sizes are computed from the 96-dpi rows or the measured text,
// never from the present window, so rounding errors do not add up. The controls must exist
// already.
void TFormMain::ApplyLayout(UINT dpi) {
    // The font role of a row is the index into this array, so its order must match TFontRole. All
    // four are created before a control is touched: if one fails and raises, the controls still
    // hold their old fonts.
    UniqueFont fonts[4] = {CreateUiFont(11, false, dpi), CreateUiFont(11, true, dpi), CreateUiFont(21, true, dpi),
                           CreateUiFont(16, true, dpi)};
    for (const TControlDef& row : definition_) {
        const HWND control = *row.Handle;
        const HFONT font = fonts[static_cast<int>(row.Font)].Get();
        if (row.Kind == TControlKind::Gauge)
            ProgressBar.SetFont(fonts[static_cast<int>(TFontRole::Normal)].Get());
        else
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // MulDiv rounds to the nearest pixel: a button of 75 by 25 becomes 94 by 31 at 120 dpi.
        int width = Scale(row.Width, dpi);
        int height = Scale(row.Height, dpi);
        if (SizesItself(row.Kind)) {
            // The control's present text counts, not the caption of its row, so a text changed
            // since creation is measured correctly.
            const std::wstring text = Widen(ControlText(control));
            WindowDC dc(control);
            // Without the label's font in the device context, the text would be measured in the
            // default font.
            SelectedObject selected(dc.Get(), font);
            SIZE extent{};
            GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
            // Drawn glyphs can reach a few pixels past the measured advance (seen under Wine with
            // regular Tahoma: the final "." was cut); a label must never cut its own text, and the
            // slack is invisible, as the label shows its container's colour.
            width = extent.cx + Scale(4, dpi);
            height = extent.cy;
        }
        SetWindowPos(control, nullptr, Scale(row.Left, dpi), Scale(row.Top, dpi), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (Image1) {
        const int side = Scale(32, dpi);
        // The executable's own icon; a program without one (a test) shows an empty picture.
        const auto icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_SHARED));
        // The icon was loaded with LR_SHARED and belongs to the system, so the previous one that
        // this message returns is not destroyed.
        SendMessageW(Image1, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        // A static control can take on the size of the icon it is given, so the size is set once
        // more after it.
        SetWindowPos(Image1, nullptr, 0, 0, side, side, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[0].Get()), FALSE);
    // The old fonts go only after every control holds a new one.
    for (int i = 0; i < 4; ++i) fonts_[i] = std::move(fonts[i]);
    InvalidateRect(Handle, nullptr, TRUE);
}

// Compares the live handles, so it finds a row only after CreateControls has filled them. A window
// that is not in the table gives nullptr.
const TControlDef* TFormMain::DefinitionOf(HWND control) const {
    for (const TControlDef& row : definition_)
        if (*row.Handle == control) return &row;
    return nullptr;
}

// The controls of the shown page that can take the focus, by ascending tab number. With everything
// visible and enabled, the settings page gives BNextSett, BCancelSett, BPrevSett, EInstallPath;
// BBrowsePath has number 0 and is left out. A negative page index gives an empty list.
std::vector<HWND> TFormMain::TabOrder() const {
    std::vector<std::pair<int, HWND>> order;
    if (pageIndex_ < 0) return {};
    for (const TControlDef& row : definition_)
        if (row.TabOrder > 0 && row.Parent && *row.Parent == pages_[pageIndex_] && IsWindowVisible(*row.Handle) &&
            IsWindowEnabled(*row.Handle))
            order.emplace_back(row.TabOrder, *row.Handle);
    // Pairs compare by tab number first; the numbers are unique within a page, so the handle
    // values never decide the order.
    std::sort(order.begin(), order.end());
    std::vector<HWND> result;
    for (const auto& entry : order) result.push_back(entry.second);
    return result;
}

// The welcome page gives BNextWellcome and the settings page BNextSett; the other two have no
// default row and give nullptr. Whether the button is visible and enabled is not checked here but
// in TFormKeyboard::PressButton.
HWND TFormMain::DefaultButton() const {
    if (pageIndex_ < 0) return nullptr;
    for (const TControlDef& row : definition_)
        if (row.Default && row.Parent && *row.Parent == pages_[pageIndex_]) return *row.Handle;
    return nullptr;
}
