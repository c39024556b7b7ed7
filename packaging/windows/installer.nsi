; The Windows installer: a per-user install, without administrator rights,
; of one executable (installed as tovra.exe) and, when the build has it beside
; that executable, the WebView2 loader.
;   makensis -DEXE=<executable> -DEXE_DIR=<its folder> -DOUTFILE=<installer>
;            [-DWEBVIEW2_MINIMUM=<oldest runtime version the program works with>] installer.nsi
; EXE may be another build of the program (a test variant): it is packed the
; same way.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef EXE
  !error "pass -DEXE=<executable>"
!endif
!ifndef EXE_DIR
  !error "pass -DEXE_DIR=<folder of the executable>"
!endif
!ifndef OUTFILE
  !error "pass -DOUTFILE=<installer to write>"
!endif

!define PRODUCT "Tovra"
!define VERSION "0.1.0"
!define PUBLISHER "Tovra"
!define APP_ID "com.tovra.desktop"
!define PROGRAM "tovra.exe"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define PROTOCOL_KEY "Software\Classes\tovra"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; The key that the WebView2 runtime's installers write (runtime GUID).
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

; The loader DLL is packed only when the build put one beside the executable.
!define LOADER "${EXE_DIR}\WebView2Loader.dll"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "Integration.nsh"
!include "shortcut-app-id.nsh"

!define MUI_ICON "${__FILEDIR__}\..\icons\icon.ico"
!define MUI_UNICON "${__FILEDIR__}\..\icons\icon.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

LangString WEBVIEW2_MISSING ${LANG_SPANISH} \
  "${PRODUCT} necesita Microsoft Edge WebView2 Runtime, que no está instalado en este equipo.$\r$\n$\r$\n\
Puede descargarlo gratis de Microsoft en https://developer.microsoft.com/microsoft-edge/webview2/ \
(«Evergreen Bootstrapper»). Windows 11 ya lo incluye.$\r$\n$\r$\n\
¿Desea instalar ${PRODUCT} de todos modos? Se abrirá en cuanto WebView2 Runtime esté instalado."

!ifdef WEBVIEW2_MINIMUM
LangString WEBVIEW2_TOO_OLD ${LANG_SPANISH} \
  "${PRODUCT} necesita Microsoft Edge WebView2 Runtime ${WEBVIEW2_MINIMUM} o posterior; la versión instalada en \
este equipo es anterior.$\r$\n$\r$\n\
Puede actualizarlo gratis desde https://developer.microsoft.com/microsoft-edge/webview2/ \
(«Evergreen Bootstrapper»).$\r$\n$\r$\n\
¿Desea instalar ${PRODUCT} de todos modos? Se abrirá en cuanto WebView2 Runtime esté actualizado."
!endif

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SPANISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileDescription" "Instalador de ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

; A runtime counts as present when one of its installers' keys holds a
; version other than 0.0.0.0: per machine (both registry views) or per user.
; $1 keeps the newest version found, empty while there is none.
!macro CheckWebView2Version ROOT KEY
  ReadRegStr $0 ${ROOT} "${KEY}" "pv"
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    ${If} $1 == ""
      StrCpy $1 $0
    ${Else}
      ${VersionCompare} $0 $1 $2
      ${If} $2 == 1
        StrCpy $1 $0
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; A running program holds its executable: it is closed first, as its close
; button would (it saves its window state), and waited for.
!macro CloseRunningProgram
  FindWindow $0 "TovraWindow" "${PRODUCT}"
  ${If} $0 <> 0
    System::Call 'USER32::GetWindowThreadProcessId(p r0,*i0 r1)'
    System::Call 'KERNEL32::OpenProcess(i0x100000,i0,ir1)p.r2' ; SYNCHRONIZE
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${If} $2 P<> 0
      System::Call 'KERNEL32::WaitForSingleObject(pr2,i15000)'
      System::Call 'KERNEL32::CloseHandle(pr2)'
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  StrCpy $1 ""
  SetRegView 32
  !insertmacro CheckWebView2Version HKLM "SOFTWARE\${WEBVIEW2_CLIENT}"
  SetRegView 64
  !insertmacro CheckWebView2Version HKLM "SOFTWARE\${WEBVIEW2_CLIENT}"
  !insertmacro CheckWebView2Version HKCU "Software\${WEBVIEW2_CLIENT}"
  ; The program is useful as soon as the runtime arrives, so the user may
  ; install first; a silent install goes on.
  ${If} $1 == ""
    MessageBox MB_YESNO|MB_ICONINFORMATION "$(WEBVIEW2_MISSING)" /SD IDYES IDYES +2
    Abort
  ${EndIf}
  ; One older than the program needs is named as such.
  !ifdef WEBVIEW2_MINIMUM
    ${If} $1 != ""
      ${VersionCompare} $1 "${WEBVIEW2_MINIMUM}" $2
      ${If} $2 == 2
        MessageBox MB_YESNO|MB_ICONINFORMATION "$(WEBVIEW2_TOO_OLD)" /SD IDYES IDYES +2
        Abort
      ${EndIf}
    ${EndIf}
  !endif
FunctionEnd

Section "${PRODUCT}"
  SectionIn RO
  !insertmacro CloseRunningProgram
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM}" "${EXE}"
  !if /FileExists "${LOADER}"
    File "${LOADER}"
  !endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The shortcut carries the application identifier, so that the taskbar
  ; groups the running window with it.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
  !insertmacro SetShortcutAppId "${SHORTCUT}" "${APP_ID}"

  ; The tovra link: the browser starts the program with the link as its
  ; only argument.
  WriteRegStr HKCU "${PROTOCOL_KEY}" "" "URL:${PRODUCT}"
  WriteRegStr HKCU "${PROTOCOL_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${PROTOCOL_KEY}\DefaultIcon" "" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${PROTOCOL_KEY}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMajor" 0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMinor" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${NotifyShell_AssocChanged}
SectionEnd

; Removes what the installer wrote, and only that: the window-state file and
; the web data live in the user's own folders and stay.
Section "Uninstall"
  !insertmacro CloseRunningProgram
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${PROTOCOL_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${NotifyShell_AssocChanged}
SectionEnd
