; Quillory's setup program. makensis gets QL_VERSION, QL_BIN (the built deliverables) and QL_OUT.
Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Quillory"
!define PUBLISHER "Tallowmere team"
!define ROOT_KEY "Software\Tallowmere team\Quillory"
!define ENGINE_KEY "${ROOT_KEY}\Properties\Engine"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved"
!define EXPLORER_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer"
!define FOLDER_CLSID "{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}"

Name "${PRODUCT}"
OutFile "${QL_OUT}"
InstallDir "$PROGRAMFILES\Quillory"
BrandingText "${PRODUCT} ${QL_VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${QL_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${QL_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QL_VERSION}.0"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

Var RestartNeeded
Var FinishText

!define MUI_ICON "${QL_RES}\Quillory.ico"
!define MUI_UNICON "${QL_RES}\Quillory.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillory now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartUnelevated
!define MUI_FINISHPAGE_TEXT "$FinishText"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE FinishPre
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Copies one file; a file Windows will not let us replace (Explorer holding QuillFolder.dll) is put
; beside it and swapped in at the next restart.
!macro InstallFile name
  ClearErrors
  SetOverwrite try
  File "${QL_BIN}\${name}"
  ${If} ${Errors}
    SetOverwrite on
    File "/oname=$INSTDIR\${name}.new" "${QL_BIN}\${name}"
    Rename /REBOOTOK "$INSTDIR\${name}.new" "$INSTDIR\${name}"
    StrCpy $RestartNeeded 1
    DetailPrint "${name} is in use: it is replaced at the next restart."
  ${EndIf}
!macroend

Function .onInit
  StrCpy $RestartNeeded 0
  ${If} ${RunningX64}
    ; The 32-bit program belongs under "Program Files (x86)".
    StrCpy $INSTDIR "$PROGRAMFILES32\Quillory"
  ${EndIf}
  SetRegView 32
FunctionEnd

; The program and its registry values are ANSI: a folder the ANSI code page cannot spell would leave
; a program that cannot find its own files.
Function .onVerifyInstDir
  Call CheckAnsiPath
  Pop $0
  ${If} $0 != 0
    Abort
  ${EndIf}
FunctionEnd

Function CheckAnsiPath
  ; WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, ...) with lpUsedDefaultChar.
  System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w "$INSTDIR", i -1, p 0, i 0, p 0, *i 0 r1) i .r0'
  ${If} $0 == 0
  ${OrIf} $1 != 0
    Push 1
  ${Else}
    Push 0
  ${EndIf}
FunctionEnd

Function FinishPre
  StrCpy $FinishText "Quillory has been installed. It starts at every logon and shows its icon in the notification area."
  ${If} $RestartNeeded == 1
    StrCpy $FinishText "$FinishText$\r$\n$\r$\nSome files were in use (the file browser holds QuillFolder.dll). Restart Windows to finish installing Quillory."
  ${EndIf}
FunctionEnd

; Setup runs elevated; Quillory must run as the user who types, so Explorer starts it.
Function StartUnelevated
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Quillory.exe"'
FunctionEnd

Section "Quillory" SecMain
  SectionIn RO
  Call CheckAnsiPath
  Pop $0
  ${If} $0 != 0
    MessageBox MB_ICONSTOP|MB_OK "Quillory cannot be installed into $\"$INSTDIR$\": the folder's name has characters that Quillory cannot use. Choose another folder." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}

  SetOutPath "$INSTDIR"
  ; A running Quillory lets go of its files.
  ${If} ${FileExists} "$INSTDIR\Quillory.exe"
    ExecWait '"$INSTDIR\Quillory.exe" -UNLOAD'
  ${EndIf}

  !insertmacro InstallFile "Quillory.exe"
  !insertmacro InstallFile "QLKeysMon.dll"
  !insertmacro InstallFile "Riverurov.dll"
  !insertmacro InstallFile "QuillFolder.dll"
  !insertmacro InstallFile "Quillory.chm"
  !insertmacro InstallFile "ClipsLib.ico"
  !insertmacro InstallFile "TheClip.ico"
  ${If} ${RunningX64}
    ; The 64-bit file browser's build of the folder, with its own Riverurov.dll beside it.
    SetOutPath "$INSTDIR\x64"
    !insertmacro InstallFile "x64\QuillFolder.dll"
    !insertmacro InstallFile "x64\Riverurov.dll"
    SetOutPath "$INSTDIR"
  ${EndIf}
  CreateDirectory "$INSTDIR\ClipsLib"

  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Registration: the program writes its own rows and tells whether every write succeeded.
  ExecWait '"$INSTDIR\Quillory.exe" -INITREG' $0
  ReadRegStr $1 HKLM "${ENGINE_KEY}" "MainBinDir"
  ClearErrors
  EnumRegKey $2 HKCR "CLSID\${FOLDER_CLSID}" 0
  ${If} $0 != 0
  ${OrIf} $1 != "$INSTDIR"
  ${OrIf} ${Errors}
    MessageBox MB_ICONSTOP|MB_OK "Quillory could not register itself (exit code $0). Run the setup program as an administrator." /SD IDOK
    SetErrorLevel 4
    Abort
  ${EndIf}
  ${If} ${RunningX64}
    ; The 64-bit file browser reads the 64-bit view: the class with the 64-bit server, the junction
    ; and the approval must be there too.
    SetRegView 64
    ClearErrors
    ReadRegStr $2 HKCR "CLSID\${FOLDER_CLSID}\InProcServer32" ""
    ReadRegStr $3 HKLM "${APPROVED_KEY}" "${FOLDER_CLSID}"
    EnumRegKey $4 HKLM "${EXPLORER_KEY}\Desktop\Namespace\${FOLDER_CLSID}" 0
    ${IfNot} ${Errors}
      StrCpy $5 "ok"
    ${Else}
      ClearErrors
      EnumRegKey $4 HKLM "${EXPLORER_KEY}\MyComputer\Namespace\${FOLDER_CLSID}" 0
      StrCpy $5 "ok"
      ${If} ${Errors}
        StrCpy $5 ""
      ${EndIf}
    ${EndIf}
    SetRegView 32
    ${If} $2 != "$INSTDIR\x64\QuillFolder.dll"
    ${OrIf} $3 == ""
    ${OrIf} $5 != "ok"
      MessageBox MB_ICONSTOP|MB_OK "Quillory could not register its folder for the 64-bit file browser. Run the setup program as an administrator." /SD IDOK
      SetErrorLevel 4
      Abort
    ${EndIf}
  ${EndIf}

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Quillory"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory.lnk" "$INSTDIR\Quillory.exe"
  CreateShortCut "$SMPROGRAMS\Quillory\Quillory help.lnk" "$INSTDIR\Quillory.chm"
  CreateShortCut "$SMPROGRAMS\Quillory\Uninstall Quillory.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Quillory"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${QL_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Quillory.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  ${GetSize} "$INSTDIR" "/S=0K" $3 $4 $5
  IntFmt $3 "0x%08X" $3
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $3
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1

  ${If} $RestartNeeded == 1
    SetRebootFlag true
  ${EndIf}
SectionEnd

Function un.onInit
  SetRegView 32
FunctionEnd

Section "Uninstall"
  ${If} ${FileExists} "$INSTDIR\Quillory.exe"
    ExecWait '"$INSTDIR\Quillory.exe" -UNLOAD'
    ExecWait '"$INSTDIR\Quillory.exe" -CLEARREG'
  ${EndIf}

  ; What -CLEARREG leaves but is ours. A stale Run value would start a missing program at every logon.
  DeleteRegValue HKLM "${RUN_KEY}" "Quillory"
  DeleteRegValue HKLM "${APPROVED_KEY}" "${FOLDER_CLSID}"
  ${If} ${RunningX64}
    SetRegView 64
    DeleteRegValue HKLM "${APPROVED_KEY}" "${FOLDER_CLSID}"
    SetRegView 32
  ${EndIf}
  DeleteRegKey HKLM "${ROOT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Tallowmere team"
  DeleteRegKey HKLM "${UNINST_KEY}"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Quillory\Quillory.lnk"
  Delete "$SMPROGRAMS\Quillory\Quillory help.lnk"
  Delete "$SMPROGRAMS\Quillory\Uninstall Quillory.lnk"
  RMDir "$SMPROGRAMS\Quillory"

  ; By name only: the folder may hold the user's own files.
  Delete /REBOOTOK "$INSTDIR\Quillory.exe"
  Delete /REBOOTOK "$INSTDIR\QLKeysMon.dll"
  Delete /REBOOTOK "$INSTDIR\Riverurov.dll"
  Delete /REBOOTOK "$INSTDIR\QuillFolder.dll"
  Delete /REBOOTOK "$INSTDIR\Quillory.chm"
  Delete "$INSTDIR\ClipsLib.ico"
  Delete "$INSTDIR\TheClip.ico"
  Delete /REBOOTOK "$INSTDIR\x64\QuillFolder.dll"
  Delete /REBOOTOK "$INSTDIR\x64\Riverurov.dll"
  RMDir "$INSTDIR\x64"
  StrCpy $0 0
  ${Do}
    IntFmt $1 "%08X" $0
    Delete "$INSTDIR\ClipsStack\$1.TheClip"
    IntOp $0 $0 + 1
  ${LoopUntil} $0 > 255
  RMDir "$INSTDIR\ClipsStack"
  Delete "$INSTDIR\uninstall.exe"

  ; Removed only when empty; otherwise it holds the user's records.
  RMDir "$INSTDIR\ClipsLib"
  ${If} ${FileExists} "$INSTDIR\ClipsLib"
    MessageBox MB_ICONINFORMATION|MB_OK "Your quick notes were kept in $\"$INSTDIR\ClipsLib$\"." /SD IDOK
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
