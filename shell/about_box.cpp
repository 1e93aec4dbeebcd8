// The About box, with a message that a Shift + right double click reveals.
#include <windows.h>

#include "base/app.h"
#include "base/message_box.h"
#include "base/wide_text.h"
#include "res/resource.h"
#include "shell/about_box.h"
#include "shell/welcome.h"

namespace {

// Each stored byte is the message's byte less this, modulo 256.
constexpr uint8_t kHiddenKey = 0x5A;
constexpr int kHiddenLength = 56;

// A thank-you to the reader, 56 bytes, unreadable as stored.
const uint8_t kHiddenMessage[kHiddenLength + 1] = {
#include "shell/hidden_message.inc"
};

void revealHiddenMessage(HWND box)
{
    // Into a copy: the stored bytes serve every gesture.
    char text[kHiddenLength + 1];
    for (int k = 0; k < kHiddenLength; ++k)
        text[k] = char(uint8_t(kHiddenMessage[k] + kHiddenKey));
    text[kHiddenLength] = '\0';
    messageBox(box, widenCp1251(text).c_str(), L"!!!", MB_OK | MB_ICONEXCLAMATION);
}

INT_PTR CALLBACK AboutDlgProc(HWND box, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextW(box, IDC_ABOUT_TEXT, widenCp1251(AboutText).c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_ABOUT_OK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(box, 0);
            return TRUE;
        }
        return FALSE;
    case WM_RBUTTONDBLCLK:
        // Exactly the right button and Shift: no Ctrl, no other button.
        if (wParam == (MK_RBUTTON | MK_SHIFT)) {
            revealHiddenMessage(box);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void runAboutBox()
{
    DialogBoxParamW(gApp.instance, MAKEINTRESOURCEW(IDD_ABOUT), gApp.view, AboutDlgProc, 0);
}
