; The Windows installer: puts Tembrio.vst3 into the common VST3 folder (64-bit view), the licence texts and
; the uninstaller into "Program Files\Tembrio", and registers the uninstaller with Windows. The uninstaller
; removes exactly these files, then the folders they left empty, and the registry key.
;
; Made by skrypty/wydanie.sh, run in a folder holding:
;   pliki.nsh   the macros TembrioPakiet (install the bundle's files) and TembrioUsunPakiet (remove them),
;               written from the bundle's file list
;   pakiet/     the bundle Tembrio.vst3
;   teksty/     LICENCJE.txt, NOTICE.txt and DejaVu-copyright.txt (UTF-8 with a BOM, CRLF)
; with WERSJA (1.2.0), ROZMIAR_KB (the installed size) and WYJSCIE (the installer's file name) defined.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include pliki.nsh

!define KLUCZ "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tembrio"

Name "Tembrio ${WERSJA}"
OutFile "${WYJSCIE}"
InstallDir "$PROGRAMFILES64\Tembrio"
ShowInstDetails show
ShowUninstDetails show
BrandingText "Tembrio ${WERSJA}"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Instalacja wtyczki Tembrio ${WERSJA}"
!define MUI_WELCOMEPAGE_TEXT "Tembrio to wtyczka efektowa VST3 do śpiewu i mowy.$\r$\n$\r$\nInstalator umieści ją w folderze wtyczek VST3 wspólnym dla wszystkich programów:$\r$\n$COMMONFILES64\VST3\Tembrio.vst3$\r$\n$\r$\nPrzed kontynuacją zamknij programy DAW."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Licencje i podziękowania"
!define MUI_PAGE_HEADER_SUBTEXT "Tembrio zawiera nagraną odpowiedź sali i czcionkę DejaVu Sans."
!define MUI_LICENSEPAGE_TEXT_TOP "Przeczytaj informacje o licencjach."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Kliknij Dalej, aby kontynuować."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "teksty\LICENCJE.txt"
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Tembrio jest zainstalowane"
!define MUI_FINISHPAGE_TEXT "Uruchom program DAW; jeśli nie widzi Tembrio, każ mu jeszcze raz przeszukać wtyczki VST3.$\r$\n$\r$\nTembrio można odinstalować z listy zainstalowanych aplikacji w Ustawieniach systemu Windows."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Polish"

VIProductVersion "${WERSJA}.0"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductName" "Tembrio"
VIAddVersionKey /LANG=${LANG_POLISH} "CompanyName" "Zorvela"
VIAddVersionKey /LANG=${LANG_POLISH} "LegalCopyright" "© Zorvela"
VIAddVersionKey /LANG=${LANG_POLISH} "FileDescription" "Instalator wtyczki Tembrio"
VIAddVersionKey /LANG=${LANG_POLISH} "FileVersion" "${WERSJA}"
VIAddVersionKey /LANG=${LANG_POLISH} "ProductVersion" "${WERSJA}"

Section "Tembrio.vst3"
  SectionIn RO
  !insertmacro TembrioPakiet

  SetOutPath "$INSTDIR"
  File "teksty\LICENCJE.txt"
  File "teksty\NOTICE.txt"
  File "teksty\DejaVu-copyright.txt"
  WriteUninstaller "$INSTDIR\Odinstaluj.exe"

  WriteRegStr HKLM "${KLUCZ}" "DisplayName" "Tembrio"
  WriteRegStr HKLM "${KLUCZ}" "DisplayVersion" "${WERSJA}"
  WriteRegStr HKLM "${KLUCZ}" "Publisher" "Zorvela"
  WriteRegStr HKLM "${KLUCZ}" "URLInfoAbout" "https://zorvela.example/tembrio"
  WriteRegStr HKLM "${KLUCZ}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KLUCZ}" "UninstallString" '"$INSTDIR\Odinstaluj.exe"'
  WriteRegStr HKLM "${KLUCZ}" "QuietUninstallString" '"$INSTDIR\Odinstaluj.exe" /S'
  WriteRegDWORD HKLM "${KLUCZ}" "NoModify" 1
  WriteRegDWORD HKLM "${KLUCZ}" "NoRepair" 1
  WriteRegDWORD HKLM "${KLUCZ}" "EstimatedSize" ${ROZMIAR_KB}
SectionEnd

Section "Uninstall"
  !insertmacro TembrioUsunPakiet

  Delete "$INSTDIR\LICENCJE.txt"
  Delete "$INSTDIR\NOTICE.txt"
  Delete "$INSTDIR\DejaVu-copyright.txt"
  Delete "$INSTDIR\Odinstaluj.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${KLUCZ}"
SectionEnd
