// The wizard window built in this process: its definition and its pages (pictures of every page
// are taken by the demo run, run.sh).
#include <gtest/gtest.h>

#include <memory>

#include "app/discovery_win.h"
#include "app/form_main_win.h"
#include "app/dpi_fonts_win.h"
#include "global/application_win.h"
#include "global/wide_win.h"
#include "support/window_driver.h"

namespace {

// One row of the table below. The control is a pointer to member, so the table can be constant and
// each test applies it to the form it has just built.
struct Expected {
    HWND TFormMain::*control;
    const char* name;
    int page;  // -1: the header
    int left, top, width, height;  // in the container, at 96 dpi; width 0: sized by its text
    // nullptr: the text is not compared, as for the path field, which is filled in at run time.
    const char* text;
};

// Written out here again on purpose: the window definition is checked against the texts as the
// user must read them, not against itself.
const Expected kControls[] = {
    {&TFormMain::LabelPrompt, "LabelPrompt", -1, 56, 26, 0, 0, "Brisquel"},
    {&TFormMain::LabelVersion, "LabelVersion", -1, 228, 32, 0, 0, "v1.15.191000"},
    {&TFormMain::Label10, "Label10", 0, 28, 28, 0, 0, "Добро пожаловать в мастер обновления."},
    {&TFormMain::Label9, "Label9", 0, 28, 56, 0, 0, "Для начала нажмите \"Далее\"."},
    {&TFormMain::Label1, "Label1", 0, 28, 84, 0, 0, "Убедитесь, что программы Velmora закрыты."},
    {&TFormMain::BNextWellcome, "BNextWellcome", 0, 196, 168, 75, 25, "Далее"},
    {&TFormMain::BCancelWellcome, "BCancelWellcome", 0, 280, 168, 75, 25, "Отмена"},
    {&TFormMain::Label3, "Label3", 1, 28, 56, 0, 0, "Укажите путь к установленным программам:"},
    {&TFormMain::EInstallPath, "EInstallPath", 1, 40, 74, 301, 21, nullptr},
    {&TFormMain::BBrowsePath, "BBrowsePath", 1, 344, 72, 23, 22, "..."},
    {&TFormMain::Label2, "Label2", 1, 30, 100, 0, 0, "В этой директории должны находится VelmoraMap  и VelmoraWork"},
    {&TFormMain::BPrevSett, "BPrevSett", 1, 112, 168, 75, 25, "Назад"},
    {&TFormMain::BNextSett, "BNextSett", 1, 196, 168, 75, 25, "Начать"},
    {&TFormMain::BCancelSett, "BCancelSett", 1, 280, 168, 75, 25, "Отмена"},
    {&TFormMain::Label6, "Label6", 2, 28, 28, 0, 0, "Процесс обновления."},
    {&TFormMain::LabelFileName, "LabelFileName", 2, 28, 56, 333, 13, "Подготовка..."},
    {&TFormMain::BCancelProgress, "BCancelProgress", 2, 280, 168, 75, 25, "Прервать"},
    {&TFormMain::LabelFinishOk, "LabelFinishOk", 3, 28, 28, 0, 0, "Обновление программы завершено."},
    {&TFormMain::LabelFinishBad, "LabelFinishBad", 3, 28, 28, 0, 0, "Обновление не завершено."},
    {&TFormMain::BCancelFinish, "BCancelFinish", 3, 280, 168, 75, 25, "Закрыть"},
};

RECT InParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // The source window nullptr stands for the screen. The RECT is passed as two points, so both
    // corners move into the parent's client coordinates, the ones in which the table gives
    // positions.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Gives each test a newly built form, already shown and with its first messages handled, so that
// focus and visibility have settled before anything is checked.
class Form : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<TFormMain>();
        form_->Show();
        Application.ProcessMessages();
        dpi_ = WindowDpi(form_->Handle);
    }
    void TearDown() override {
        form_.reset();
        // A close in a test posted a quit request: it is taken here, so the next test starts clean.
        Application.ProcessMessages();
        Application.ForgetQuitForTests();
    }
    // The index has the same meaning as in ShowPage and Expected::page. Only 0 to 3 are valid
    // here; the array is read without a check.
    HWND Page(int index) const {
        const HWND pages[] = {form_->Wellcome, form_->Settings, form_->Progress, form_->Finish};
        return pages[index];
    }
    // Expected sizes are written for 96 dpi and scaled to the form's own dpi: at 144 dpi, 384
    // becomes 576.
    int S(int pixels) const { return Scale(pixels, dpi_); }

    std::unique_ptr<TFormMain> form_;
    UINT dpi_ = 96;
};

}  // namespace

TEST_F(Form, IsAFixedDialogWithTheTitleAndClientSize) {
    EXPECT_EQ(driver::WindowText(form_->Handle), "Установка обновлений");
    RECT client{};
    GetClientRect(form_->Handle, &client);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    EXPECT_EQ(client.right, S(384));
    EXPECT_EQ(client.bottom, S(283));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form_->Handle, GWL_STYLE));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongPtrW(form_->Handle, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(Form, SystemMenuHoldsOnlyMoveAndClose) {
    const HMENU menu = GetSystemMenu(form_->Handle, FALSE);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    // Every entry is collected and the order counts, so a separator left behind would fail the
    // comparison too.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    EXPECT_EQ(ids, (std::vector<UINT>{SC_MOVE, SC_CLOSE}));
}

TEST_F(Form, CentredOnTheVirtualScreen) {
    RECT frame{};
    GetWindowRect(form_->Handle, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The virtual screen need not start at 0. With its left edge at -1920, a width of 3840 and a
    // window 400 wide, the window belongs at -1920 + 1720 = -200.
    EXPECT_EQ(frame.left, GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
    EXPECT_EQ(frame.top, GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
}

TEST_F(Form, EveryControlShowsItsCaptionAtItsPlace) {
    for (const Expected& e : kControls) {
        SCOPED_TRACE(e.name);
        const HWND control = (*form_).*(e.control);
        ASSERT_NE(control, nullptr);
        if (e.text) {
            EXPECT_EQ(driver::WindowText(control), e.text);
        }
        // Coordinates are relative to the container, so a control under the wrong parent could
        // still match by position; the parent is therefore checked by itself.
        EXPECT_EQ(GetParent(control), e.page < 0 ? form_->PanelCaption : Page(e.page));
        const RECT rect = InParent(control);
        EXPECT_EQ(rect.left, S(e.left));
        EXPECT_EQ(rect.top, S(e.top));
        if (e.width) {
            EXPECT_EQ(rect.right - rect.left, S(e.width));
            EXPECT_EQ(rect.bottom - rect.top, S(e.height));
        } else {
            // Sized to the text: not cut, not wider than it needs.
            EXPECT_GT(rect.right - rect.left, 0);
            EXPECT_LE(rect.bottom - rect.top, S(30));
        }
    }
    // Empty in the definition; the creation handler has filled in discovery's proposal.
    EXPECT_EQ(driver::WindowText(form_->EInstallPath), DiscoverInstallation().InstallPath);
    // The gauge is checked apart from the table because its handle lies inside the ProgressBar
    // object and is not an HWND member of the form.
    const RECT gauge = InParent(form_->ProgressBar.Handle);
    EXPECT_EQ(gauge.left, S(26));
    EXPECT_EQ(gauge.top, S(74));
    EXPECT_EQ(gauge.right - gauge.left, S(333));
    EXPECT_EQ(gauge.bottom - gauge.top, S(20));
}

TEST_F(Form, HeaderAndPagesFillTheClientArea) {
    const RECT header = InParent(form_->PanelCaption);
    EXPECT_EQ(header.left, 0);
    EXPECT_EQ(header.top, 0);
    EXPECT_EQ(header.right, S(384));
    EXPECT_EQ(header.bottom, S(81));
    const RECT notebook = InParent(form_->Notebook1);
    EXPECT_EQ(notebook.top, S(81));
    // At 96 dpi, 81 for the header and 202 for the notebook make up the client height of 283.
    EXPECT_EQ(notebook.bottom - notebook.top, S(202));
}

TEST_F(Form, OpensOnTheWelcomePageWithTheFocusOnNext) {
    EXPECT_EQ(form_->PageIndex(), 0);
    EXPECT_EQ(GetFocus(), form_->BNextWellcome);
    for (int page = 0; page < 4; ++page) {
        // Hidden pages must be disabled as well. Comparing with FALSE turns the BOOL into a bool
        // that can be set against page == 0.
        EXPECT_EQ(IsWindowVisible(Page(page)) != FALSE, page == 0) << page;
        EXPECT_EQ(IsWindowEnabled(Page(page)) != FALSE, page == 0) << page;
    }
    EXPECT_FALSE(IsWindowVisible(form_->ProgressBar.Handle));
    EXPECT_FALSE(form_->Installing || form_->Paused || form_->Aborted);
}

TEST_F(Form, ShowPageIgnoresNumbersOutsideTheNotebookAndThePageShown) {
    // The pages are 0 to 3, so 4 and -1 are the nearest numbers outside on either side.
    form_->ShowPage(4);
    form_->ShowPage(-1);
    EXPECT_EQ(form_->PageIndex(), 0);
    EXPECT_EQ(GetFocus(), form_->BNextWellcome);
    form_->ShowPage(1);
    EXPECT_EQ(form_->PageIndex(), 1);
    // IsWindowVisible also looks at the parents, so a button on a hidden page counts as hidden
    // whatever its own style says.
    EXPECT_TRUE(IsWindowVisible(form_->BNextSett));
    EXPECT_FALSE(IsWindowVisible(form_->BNextWellcome));
    // The focus was on the page container: it moves to the first control of the new page.
    EXPECT_EQ(GetFocus(), form_->BNextSett);
}

TEST_F(Form, NextAndBackMoveBetweenWelcomeAndSettings) {
    SetWindowTextW(form_->EInstallPath, L"C:\\Program Files\\Korlund");
    form_->BNextWellcomeClick();
    EXPECT_EQ(form_->PageIndex(), 1);
    // ShowPage(1) alone puts the focus on BNextSett; going through the button's handler must end
    // in the path field, with its text selected.
    EXPECT_EQ(GetFocus(), form_->EInstallPath);
    // Without pointers, EM_GETSEL returns the start in the low word and the end in the high word.
    // All of this path selected gives 0 and 24.
    const auto selection = SendMessageW(form_->EInstallPath, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), static_cast<WORD>(wcslen(L"C:\\Program Files\\Korlund")));
    form_->BPrevSettClick();
    EXPECT_EQ(form_->PageIndex(), 0);
    EXPECT_EQ(GetFocus(), form_->BNextWellcome);
}

TEST_F(Form, EditFieldHasNoLengthLimit) {
    const std::wstring longText(40000, L'я');
    SetWindowTextW(form_->EInstallPath, longText.c_str());
    EXPECT_EQ(GetWindowTextLengthW(form_->EInstallPath), 40000);
}

TEST_F(Form, BrowseButtonNeverTakesTheFocusByTab) {
    form_->BNextWellcomeClick();
    const std::vector<HWND> order = form_->TabOrder();
    // The whole list is compared, so both the order and the absence of BBrowsePath count. The path
    // field comes last, after the three buttons.
    EXPECT_EQ(order, (std::vector<HWND>{form_->BNextSett, form_->BCancelSett, form_->BPrevSett, form_->EInstallPath}));
    EXPECT_FALSE(GetWindowLongPtrW(form_->BBrowsePath, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Form, CancelWhenIdleRequestsTheEndAndKeepsTheWindow) {
    form_->BCancelClick();
    // The end is requested through a posted message, so Terminated is checked only after the queue
    // has been handled.
    Application.ProcessMessages();
    EXPECT_TRUE(Application.Terminated());
    EXPECT_TRUE(IsWindowVisible(form_->Handle));
}

TEST_F(Form, CloseMessageRequestsTheEndWithoutAQuestion) {
    // SendMessageW returns only when the handler has finished; a modal question would hold the
    // test here.
    SendMessageW(form_->Handle, WM_CLOSE, 0, 0);
    Application.ProcessMessages();
    EXPECT_TRUE(Application.Terminated());
    // The default handling of WM_CLOSE destroys the window. It must still exist here, since the
    // form object owns it until TearDown.
    EXPECT_TRUE(IsWindow(form_->Handle));
    EXPECT_FALSE(form_->Aborted);
}

TEST_F(Form, LongFileNameIsCutAtTheLabelsRightEdge) {
    form_->ShowPage(2);
    const std::string name = "Файл: C:\\Program Files\\Korlund\\VelmoraMap\\очень\\длинный\\путь\\к\\файлу\\который\\не\\помещается.dat...";
    form_->SetControlText(form_->LabelFileName, name);
    // The window text stays whole and only the drawing is cut. The label must keep its 333 by 13
    // from the table rather than grow with the text, and SS_LEFTNOWORDWRAP clips the end instead
    // of wrapping it.
    EXPECT_EQ(driver::WindowText(form_->LabelFileName), name);
    const RECT rect = InParent(form_->LabelFileName);
    EXPECT_EQ(rect.right - rect.left, S(333));
    EXPECT_EQ(rect.bottom - rect.top, S(13));
    EXPECT_TRUE(GetWindowLongPtrW(form_->LabelFileName, GWL_STYLE) & SS_LEFTNOWORDWRAP);
}

