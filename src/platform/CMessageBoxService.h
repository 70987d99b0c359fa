#pragma once

#include <string>

// Message box types and results, with the values of the Win32 MessageBox the program was designed on.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_TYPEMASK = 0x0F;

constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Everything the program tells the user goes through one of these: a modal box with a caption,
// a text laid out with tabs and line breaks, an icon and OK or Yes/No buttons.
class CMessageBoxService
{
public:
    virtual ~CMessageBoxService() = default;

    // Returns the button pressed: IDOK, IDYES or IDNO.
    virtual int Show(const std::string& caption, const std::string& text, unsigned type) = 0;
    // The same box offering a longer account behind a button; a box that cannot shows the text alone.
    virtual int ShowWithDetails(const std::string& caption, const std::string& text, const std::string& details,
                                unsigned type)
    {
        (void)details;
        return Show(caption, text, type);
    }
};
