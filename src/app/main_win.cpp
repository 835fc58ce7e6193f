#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <memory>

#include "app/com_apartment_win.h"
#include "app/form_main_win.h"
#include "global/application_win.h"
#include "global/ui_texts.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything loads a DLL: never one lying beside the program (a downloads folder).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TComApartment com;
    Application.SetTitle(std::string(texts::kAppTitle));

    std::unique_ptr<TFormMain> form;
    try {
        form = std::make_unique<TFormMain>();
    } catch (const std::exception& error) {
        Application.ShowException(error);
        return 0;
    }
    form->Show();
    Application.Run();
    return 0;
}
