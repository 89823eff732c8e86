; SPDX-License-Identifier: GPL-2.0-or-later
; The Windows installer: the program, SDL2.dll, the samples, the README and
; the licence in Program Files, a Start menu entry that plays in a window, and
; an uninstaller that removes all of it (the players' casino folders stay).
; makensis -DVERSION=x.y.z -DSTAGE=<folder with the files> -DICON=<reelix.ico> -DOUT=<installer.exe>
; A 64-bit installer: it runs where only 64-bit programs do.
Target amd64-unicode
SetCompressor /SOLID lzma
!include x64.nsh

Name "Reelix ${VERSION}"
OutFile "${OUT}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Reelix"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Reelix"
VIAddVersionKey "FileDescription" "Reelix installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 The Reelix developers. GPL-2.0-or-later."

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Reelix"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\COPYING.txt"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Reelix"
  SetOutPath "$INSTDIR"
  File "${STAGE}\reelix.exe"
  File "${STAGE}\SDL2.dll"
  File "${STAGE}\sltwheel.dat"
  File "${STAGE}\reelix.doc"
  File "${STAGE}\README.txt"
  File "${STAGE}\COPYING.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Reelix.lnk" "$INSTDIR\reelix.exe" "--window" "$INSTDIR\reelix.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Reelix"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Reelix developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\reelix.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Reelix.lnk"
  Delete "$INSTDIR\reelix.exe"
  Delete "$INSTDIR\SDL2.dll"
  Delete "$INSTDIR\sltwheel.dat"
  Delete "$INSTDIR\reelix.doc"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\COPYING.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
