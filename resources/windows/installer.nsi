; The Windows installer of Mailvane, made by scripts/package.sh with Debian's makensis:
;   makensis -DSTAGE=<folder of the zip's files> -DOUTFILE=<setup.exe> -DVERSION=<x.y> installer.nsi
; A per-user install: no administrator rights, the program in %LOCALAPPDATA%\Programs\Mailvane,
; a Start-menu folder, and an uninstaller that Settings > Apps lists. The files are those of the
; zip; the settings the program writes under %APPDATA%\Mailvane are the user's and stay.

; The program is 64-bit only, and so is the installer (wine64 runs it in CI).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

Name "Mailvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Mailvane"
InstallDirRegKey HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mailvane" "InstallLocation"
BrandingText "Mailvane ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mailvane"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\LICENSE.txt"

Section "Mailvane"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\Mailvane.exe"
  File "${STAGE}\mailvane-cli.exe"
  File "${STAGE}\vnhp.html"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Mailvane"
  CreateShortcut "$SMPROGRAMS\Mailvane\Mailvane.lnk" "$INSTDIR\Mailvane.exe"
  CreateShortcut "$SMPROGRAMS\Mailvane\Mailvane Help.lnk" "$INSTDIR\vnhp.html"
  CreateShortcut "$SMPROGRAMS\Mailvane\Uninstall Mailvane.lnk" "$INSTDIR\Uninstall.exe"

  ; The per-user entry of Settings > Apps (HKCU: no administrator rights needed).
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Mailvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Mailvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Only the files the installer placed: whatever else the user keeps in the folder stays.
  Delete "$INSTDIR\Mailvane.exe"
  Delete "$INSTDIR\mailvane-cli.exe"
  Delete "$INSTDIR\vnhp.html"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Mailvane\Mailvane.lnk"
  Delete "$SMPROGRAMS\Mailvane\Mailvane Help.lnk"
  Delete "$SMPROGRAMS\Mailvane\Uninstall Mailvane.lnk"
  RMDir "$SMPROGRAMS\Mailvane"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
