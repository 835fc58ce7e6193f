// COM on the window's thread as a single-threaded apartment (the folder chooser needs it),
// released when the program ends.
#pragma once

#include <objbase.h>

class TComApartment {
public:
    TComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
    ~TComApartment() {
        if (initialized_) CoUninitialize();
    }

private:
    bool initialized_;
};
