// Window message numbers between the parts of the system (all from WM_USER = 1024).
#pragma once
#include <windows.h>

// Main window TNotReallyWindow.
inline constexpr UINT WM_QL_UNLOADAPP = 1024;  // WMUnloadApp
inline constexpr UINT WM_QL_TRAYCALLBACK = 1124;       // WMTrayIconCallback
inline constexpr UINT WM_QL_TRAYDOUBLECLICK = 1125;    // WMTrayIconDoubleClick
inline constexpr UINT WM_QL_POPUPMENU = 1126;          // WMPopupMenu
inline constexpr UINT WM_QL_OPENOPTIONSDIALOG = 1127;  // WMOpenOptionsDialog
inline constexpr UINT WM_QL_ONOFFPAUSE = 1128;         // WMOnOffPause
inline constexpr UINT WM_QL_ONOFFPLAINTEXTMODE = 1129;  // WMOnOffPlainTextMode
inline constexpr UINT WM_QL_OPENNOTESFILEFROMCMDLINE = 1130;  // WMOpenNotesFileFromCommandLine
inline constexpr UINT WM_QL_LOADCLIPFILEFROMCMDLINE = 1131;   // WMLoadClipFileFromCommandLine
inline constexpr UINT WM_QL_BROWSECLIPBOARDVORN = 1132;       // WMBrowseClipboardVorn

// Clips window TClipperWnd: keystrokes from QLKeysMon.
inline constexpr UINT WM_QL_KEYSTROKE = 1224;  // WMKeystroke

// Clips window: owner requests relayed by Riverurov.
inline constexpr UINT WM_QL_GETCLIPSCOUNT = 1225;
inline constexpr UINT WM_QL_GETCLIPINFO = 1226;
inline constexpr UINT WM_QL_GETMEMORYUSED = 1227;
inline constexpr UINT WM_QL_PLAINTEXTMODEISON = 1228;
inline constexpr UINT WM_QL_DELETECLIP = 1229;
inline constexpr UINT WM_QL_ACTIVATECLIP = 1230;
inline constexpr UINT WM_QL_GETCLIPPREVIEWDIB = 1231;
inline constexpr UINT WM_QL_ISPAUSED = 1232;
inline constexpr UINT WM_QL_GETCURRENTPROFILEID = 1233;
inline constexpr UINT WM_QL_SELECTPROFILE = 1234;
inline constexpr UINT WM_QL_GETBRICKFORMAT = 1235;
inline constexpr UINT WM_QL_GETBRICKSIZE = 1236;
inline constexpr UINT WM_QL_SEEKBRICK = 1237;
inline constexpr UINT WM_QL_GETBRICKDATA = 1238;
inline constexpr UINT WM_QL_FINDBRICKFORMAT = 1239;
inline constexpr UINT WM_QL_SAVECLIP = 1240;
inline constexpr UINT WM_QL_LOADCLIP = 1241;

// Folder views: browser set-up.
inline constexpr UINT WM_QL_VIEW_SETUP1 = 1324;
inline constexpr UINT WM_QL_VIEW_SETUP2 = 1325;
// Folder views: notifications.
inline constexpr UINT WM_QL_OWNERACTIVE = 1326;         // Riverurov: owner registered
inline constexpr UINT WM_QL_OWNERINACTIVE = 1327;       // Riverurov: owner gone
inline constexpr UINT WM_QL_COLLECTEDTEXTCHANGED = 1328;  // Riverurov: collected text changed
inline constexpr UINT WM_QL_PAUSED = 1329;              // posted, wParam 1 paused / 0 running
inline constexpr UINT WM_QL_STACKCHANGED = 1330;        // sent and waited for
inline constexpr UINT WM_QL_PLAINTEXTCHANGED = 1331;    // posted, wParam 1 on / 0 off
inline constexpr UINT WM_QL_PROFILECHANGED = 1332;      // posted, wParam the profile id
inline constexpr UINT WM_QL_DRAGASFILES = 1333;         // posted by one viewer to the others
