// Moving between the welcome and the settings page, and the do-nothing Esc command.
#include "app/form_main_win.h"

void TFormMain::FormShow() {
    ShowPage(0);
    FocusControl(BNextWellcome);
}

void TFormMain::BNextWellcomeClick() {
    ShowPage(1);
    FocusControl(EInstallPath);
}

void TFormMain::BPrevSettClick() {
    ShowPage(0);
    FocusControl(BNextWellcome);
}

void TFormMain::close2Click() {}
