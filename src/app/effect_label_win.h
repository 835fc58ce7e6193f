// The header's effect labels: one line of text in their own font and colour, drawn over the
// background of their container (they have none of their own). The window text is the caption.
#pragma once

#include <windows.h>

inline constexpr wchar_t kEffectLabelClass[] = L"BrisquelEffectLabel";
// wParam: the COLORREF of the text.
inline constexpr UINT kEffectLabelSetColor = WM_APP + 1;

void RegisterEffectLabelClass();
