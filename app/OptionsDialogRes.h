// Ids of the options dialog (app/OptionsDialog.rc). Every component's name is its control id, and
// the ids are unique over the whole dialog, pages included.
#pragma once

// The dialog's own template; the pages' templates carry the pages' ids.
#define IDD_PROPSWND 1500

#define PropsPages 1510
#define FoldersPropsPage 1511
#define ClipboardPropsPage 1512
#define KeyboardPropsPage 1513
#define TrayIconPage 1514
#define PreviewWindowPage 1515

// Ok and Cancel are the dialog's IDOK and IDCANCEL, so Enter and Esc reach them.
#define OkBttn 1
#define CancelBttn 2
#define ApplyBttn 1520

#define GroupBox1 1530
#define FolderLocationRB_Desktop 1531
#define FolderLocationRB_MyComputer 1532

#define ClipboardCB_SaveClips 1540
#define ClipboardEdit_SaveClipsMaxCount 1541
#define ClipboardUpDown_SaveClipsMaxCount 1542
#define ClipboardLbl_SaveClipsMaxCount 1543
#define ClipboardCB_SaveClipsMaxSize 1544
#define ClipboardEdit_SaveClipsMaxSize 1545
#define ClipboardUpDown_SaveClipsMaxSize 1546
#define ClipboardLbl_SaveClipsMaxSize 1547
#define ClipboardCB_SkipPrivateClips 1548

#define GeneralGB_Activation 1550
#define GeneralCB_ListenForCtrl 1551
#define GeneralCB_ListenForShift 1552
#define GeneralLabel_ActivationDelay1 1553
#define GeneralLabel_ActivationDelay2 1554
#define GeneralLabel_Milliseconds 1555
#define GeneralEdit_ActivateByShiftDelay 1556
#define GeneralUpDown_ActivateByShiftDelay 1557

#define TrayIconCB_ShowIcon 1560
#define TrayIconGB_OnDoubleClick 1561
#define TrayIconRB_DoNothingOnDoubleClick 1562
#define TrayIconRB_OpenNotesBrowserOnDoubleClick 1563
#define TrayIconRB_PlainTextOnDoubleClick 1564
#define TrayIconRB_PauseOnDoubleClick 1565
#define TrayIconRB_OpenPropsOnDoubleClick 1566

#define PreviewWindowLbl_WhereToShow 1570
#define PreviewWindowCB_WhereToShow 1571
#define PreviewWindowLbl_Delay 1572
#define PreviewWindowTB_Delay 1573
#define PreviewWindowLbl_Sooner 1574
#define PrevewWindowLbl_Longer 1575
#define PreviewWindowCB_SolidBG 1576
