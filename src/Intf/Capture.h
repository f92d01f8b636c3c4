#pragma once

#include "Intf/Config.h"
#include "Intf/Localizer.h"

#include <cstdint>

namespace grabwire {

// The calling contract of the capture library ("libCapture.so" next to the program). Both sides
// are built against this header and the interface headers it includes, so the tables of IConfig
// and ILocalizer agree.

// A 16-bit boolean: 0 is false, anything else true; the library answers true as -1.
using TWordBool = int16_t;
inline constexpr TWordBool WordBoolTrue = -1;
inline constexpr TWordBool WordBoolFalse = 0;

inline constexpr const char* CaptureLibraryName = "libCapture.so";
inline constexpr const char* CaptureScreenRegionExport = "CaptureScreenRegion";
inline constexpr const char* CaptureClipboardHTMLExport = "CaptureClipboardHTML";
inline constexpr const char* ScreenShotFileName = "ScreenShot.bmp";
inline constexpr const char* ClipboardShotFileName = "ScreenShotClipbrd.bmp";

// Lets the user select a screen region; on true, the region is in PathTemp + "ScreenShot.bmp".
// AUploadNow / ACopyOnly tell which action the user chose (neither: edit); AReserved is not
// written. Null flag pointers are allowed.
using TCaptureScreenRegionFunc
    = TWordBool (*)(IConfig* AConfig, ILocalizer* ALocalizer, TWordBool* AUploadNow,
                    TWordBool* ACopyOnly, TWordBool* AReserved);
// Renders the clipboard's HTML (or plain text) into PathTemp + "ScreenShotClipbrd.bmp".
using TCaptureClipboardHTMLFunc = TWordBool (*)(IConfig* AConfig);

} // namespace grabwire
