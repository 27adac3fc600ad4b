; Installer of Gravador Tavu: per user, no administrator rights, in Portuguese.
;
; Built by installer/CMakeLists.txt with makensis on Linux:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.5.0 -DPROGRAM=... -DENCODER=...
;            -DENCODER_INFO=... -DLICENSES=... -DICON=... -DOUTFILE=...
;            gravador-tavu.nsi
;
; Command line of the installer (besides NSIS's own /S and /D=folder):
;   /NAOINICIAR   do not start the program at the end (silent or not).
; Exit status: 0 installed; 1 cancelled by the person; 2 not installed (the
; running copy did not close, or another installation is open).
;
; What stays when it is updated or removed: the application data
; (%LOCALAPPDATA%\GravadorTavu: config.json, estado.json, the log) and the
; recordings folder with its journals. Neither is ever touched here.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!macro REQUIRE name
  !ifndef ${name}
    !error "define ${name} (see installer/CMakeLists.txt)"
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE PROGRAM
!insertmacro REQUIRE ENCODER
!insertmacro REQUIRE ENCODER_INFO
!insertmacro REQUIRE LICENSES
!insertmacro REQUIRE ICON
!insertmacro REQUIRE OUTFILE

!define APP "Gravador Tavu"
!define EXE "gravador-tavu.exe"
!define ENCODER_EXE "gravador-tavu-ffmpeg.exe"
; What the encoder is built from (versions, source packages, configuration)
; and the license texts of FFmpeg, x264 and Opus, beside the program.
!define ENCODER_TXT "codificador.txt"
!define LICENSE_DIR "licencas"
!define READER_EXE "gravador-tavu-leitor.exe"
; The reader's models, and the license texts of Tesseract, Leptonica and the
; models apart from the encoder's.
!define READER_LICENSE_DIR "licencas-leitor"
!define ICON_FILE "gravador-tavu.ico"
!define UNINSTALLER "desinstalar.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\GravadorTavu"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Gravador Tavu"
; The running program: its hidden top-level window (a WM_CLOSE makes it write
; its closing journal line and end) and its single-instance mutex.
!define WINDOW_CLASS "GravadorTavuJanela"
!define PROGRAM_MUTEX "Local\GravadorTavu"
; One installer or uninstaller at a time in the logon.
!define SETUP_MUTEX "Local\GravadorTavuInstalacao"
; The program's orderly close waits up to 12 s for its recorder, which gives
; the encoder up to 8 s to finish the current file.
!define CLOSE_WAIT_MS 30000

Name "${APP}"
Caption "Instalação do ${APP} ${VERSION}"
UninstallCaption "Desinstalação do ${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

Var WasRunning      ; 1 when this installation closed a running copy
Var StartAtEnd      ; 0 with /NAOINICIAR
Var PreviousDir     ; where an earlier installation lives

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Quer mesmo sair da instalação do ${APP}?"
!define MUI_UNABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "Instalação do ${APP} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "O ${APP} grava a tela deste usuário continuamente enquanto ele está conectado e guarda as gravações numa pasta do próprio computador. Nada sai da máquina.$\r$\n$\r$\nNenhuma tecla digitada é gravada: os diários guardam só quando houve digitação, onde houve cliques, o programa e o título da janela em primeiro plano e os minutos de cada estado. Enquanto você está longe do computador, ele lê o texto que aparece nas gravações, para a busca, e o guarda na mesma pasta; nas configurações isso se desliga.$\r$\n$\r$\nEle será instalado só para você, sem pedir permissão de administrador, e abrirá sozinho a cada login. Se ele estiver aberto, será fechado com calma e aberto de novo ao final; as gravações e as configurações ficam como estão."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "O ${APP} está instalado"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "Ele abre sozinho a cada login e fica no ícone perto do relógio, onde você pausa, desliga e fecha.$\r$\n$\r$\nAs gravações ficam na pasta $\"Gravador Tavu$\" do seu perfil ($PROFILE\Gravador Tavu), a menos que a configuração indique outra."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o ${APP} agora"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_PAGE_CUSTOMFUNCTION_SHOW HideStartOffer
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "O ${APP} será fechado e removido deste computador, com a abertura automática no login e o atalho do menu Iniciar. As gravações, os diários e as configurações NÃO serão apagados."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "O ${APP} foi removido"
!define MUI_FINISHPAGE_TEXT "O programa, a abertura automática no login e o atalho foram removidos.$\r$\n$\r$\nContinuam no computador, caso você queira guardá-los ou apagá-los à mão:$\r$\n- as gravações e os diários, na pasta $\"Gravador Tavu$\" do seu perfil ($PROFILE\Gravador Tavu) ou na pasta indicada na configuração;$\r$\n- as configurações e o registro do programa, em $LOCALAPPDATA\GravadorTavu."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "PortugueseBR"

VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "CompanyName" "${APP}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileDescription" "Instalação do ${APP}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "${APP}"

; Shared by the installer and the uninstaller (NSIS wants "un." names in the
; uninstaller).
!macro SETUP_FUNCTIONS un

; Quits when another installer or uninstaller of the program is open. The
; mutex is kept until this process ends.
Function ${un}TakeSetupMutex
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_MUTEX}") p .r0 ?e'
  Pop $1
  ${If} $1 == 183  ; ERROR_ALREADY_EXISTS
    MessageBox MB_OK|MB_ICONEXCLAMATION "A instalação ou a desinstalação do ${APP} já está aberta. Termine-a antes de começar outra." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; Closes a running copy the orderly way: a close request to its window, as
; Windows sends at log-off, after which it writes its closing journal line,
; lets the encoder finish the current file and ends. It is never killed: when
; it does not end in time the person is asked to close it (retry or cancel);
; in silent mode that means cancel. Sets $WasRunning; aborts on cancel.
Function ${un}CloseProgram
  StrCpy $WasRunning 0
  StrCpy $R9 0  ; seconds waited for a copy that has no window yet
  ${Do}
    System::Call 'user32::FindWindowW(w "${WINDOW_CLASS}", p 0) p .r0'
    ${If} $0 P<> 0
      StrCpy $WasRunning 1
      DetailPrint "Fechando o ${APP} que está aberto..."
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
      ; SYNCHRONIZE: enough to wait for its end.
      System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
      System::Call 'user32::PostMessageW(p r0, i 0x0010, p 0, p 0) i'  ; WM_CLOSE
      ${If} $2 P<> 0
        System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r3'
        System::Call 'kernel32::CloseHandle(p r2)'
      ${Else}
        StrCpy $3 258
      ${EndIf}
      ${If} $3 == 0
        DetailPrint "O ${APP} foi fechado."
        ${Continue}  ; no copy may be left
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "O ${APP} não fechou a tempo, e ele não é fechado à força para não perder a gravação em andamento.$\r$\n$\r$\nFeche-o pelo ícone perto do relógio (Desligar e depois Fechar o Gravador) e clique em Repetir, ou clique em Cancelar para deixar para depois." /SD IDCANCEL IDRETRY close_retry
      Goto close_cancel
    ${EndIf}
    ; No window: is a copy still starting, or waiting for an answer to its
    ; start notice (it makes its window only afterwards)?
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${PROGRAM_MUTEX}") p .r4'
    ${If} $4 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r4)'
    ${If} $R9 < 10
      IntOp $R9 $R9 + 1
      Sleep 1000
      ${Continue}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "O ${APP} está aberto esperando uma resposta no aviso de início.$\r$\n$\r$\nResponda ao aviso e clique em Repetir, ou clique em Cancelar para deixar para depois." /SD IDCANCEL IDRETRY close_retry
    Goto close_cancel
  close_retry:
    StrCpy $R9 0
  ${Loop}
  Return
  close_cancel:
    DetailPrint "O ${APP} continua aberto; nada foi alterado."
    SetErrorLevel 2
    Abort "O ${APP} continua aberto; nada foi alterado."
FunctionEnd

!macroend
!insertmacro SETUP_FUNCTIONS ""
!insertmacro SETUP_FUNCTIONS "un."

Function .onInit
  SetShellVarContext current
  Call TakeSetupMutex
  StrCpy $StartAtEnd 1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NAOINICIAR" $1
  ${IfNot} ${Errors}
    StrCpy $StartAtEnd 0
  ${EndIf}
  ReadRegStr $PreviousDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
FunctionEnd

Section "${APP}" SecProgram
  SectionIn RO
  Call CloseProgram

  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PROGRAM}"
  File "/oname=${ENCODER_EXE}" "${ENCODER}"
  File "/oname=${ENCODER_TXT}" "${ENCODER_INFO}"
  File "/oname=${ICON_FILE}" "${ICON}"
  ; The texts of the encoder built before are replaced, not added to.
  RMDir /r "$INSTDIR\${LICENSE_DIR}"
  SetOutPath "$INSTDIR\${LICENSE_DIR}"
  File "${LICENSES}\*.txt"
  SetOutPath "$INSTDIR"
!ifdef READER
  ; The screen-text reader, its models and the licenses of what it is made of.
  File "/oname=${READER_EXE}" "${READER}"
  SetOutPath "$INSTDIR\modelos"
  File "${READER_DIR}\tessdata\por.traineddata"
  File "${READER_DIR}\tessdata\eng.traineddata"
  RMDir /r "$INSTDIR\${READER_LICENSE_DIR}"
  SetOutPath "$INSTDIR\${READER_LICENSE_DIR}"
  File "${READER_DIR}\licenses\tesseract.txt"
  File "${READER_DIR}\licenses\leptonica.txt"
  File "${READER_DIR}\licenses\tesseract-ocr-models.txt"
  SetOutPath "$INSTDIR"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; An earlier installation in another folder would otherwise stay behind
  ; (only its own files: the folder may hold anything else).
  ${If} $PreviousDir != ""
  ${AndIf} $PreviousDir != $INSTDIR
  ${AndIf} ${FileExists} "$PreviousDir\${EXE}"
    Delete "$PreviousDir\${EXE}"
    Delete "$PreviousDir\${ENCODER_EXE}"
    Delete "$PreviousDir\${ENCODER_TXT}"
    RMDir /r "$PreviousDir\${LICENSE_DIR}"
    Delete "$PreviousDir\${ICON_FILE}"
    Delete "$PreviousDir\${READER_EXE}"
    Delete "$PreviousDir\modelos\por.traineddata"
    Delete "$PreviousDir\modelos\eng.traineddata"
    RMDir "$PreviousDir\modelos"
    RMDir /r "$PreviousDir\${READER_LICENSE_DIR}"
    Delete "$PreviousDir\${UNINSTALLER}"
    RMDir "$PreviousDir"
  ${EndIf}

  ; Opens at every logon of this user. A Run value rather than a shortcut in
  ; the Startup folder: one value of ours, which a reorganised or redirected
  ; Start menu does not lose, and which Task Manager can still switch off.
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'

  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${ICON_FILE}" 0 SW_SHOWNORMAL "" "Grava a tela continuamente; controle pelo ícone perto do relógio"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${ICON_FILE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The gravador-tavu: links of the pages, which play a recording from a moment
; ("gravador-tavu:<recording's name>?t=<second>"): for this user only, under
; HKCU\Software\Classes, Windows starts the program with the link, which it
; takes as outside input (any page can start such a link).
!define MOMENT_SCHEME_KEY "Software\Classes\gravador-tavu"
Section "-Links de momento" SecMomentLinks
  DeleteRegKey HKCU "${MOMENT_SCHEME_KEY}"  ; the whole key is ours: nothing from before stays in it
  WriteRegStr HKCU "${MOMENT_SCHEME_KEY}" "" "URL:Momento de uma gravação do ${APP}"
  WriteRegStr HKCU "${MOMENT_SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${MOMENT_SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\${ICON_FILE}",0'
  WriteRegStr HKCU "${MOMENT_SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" --momento "%1"'
SectionEnd

; A copy closed for the update comes back as it was ("--reaberto": no start
; notice, the stored on/off state unchanged); a first start shows the start
; notice, which asks the person's consent before anything is recorded.
Function StartProgram
  SetOutPath "$INSTDIR"
  ${If} $WasRunning == 1
    Exec '"$INSTDIR\${EXE}" --reaberto'
  ${Else}
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
FunctionEnd

; With /NAOINICIAR the finish page comes without the offer to start.
Function HideStartOffer
  ${If} $StartAtEnd == 0
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

; Silent installs (an administrator deploying it, a logon script) start the
; program too, since they run in the user's own logon: otherwise it would not
; record until the next logon. /NAOINICIAR leaves that to the next logon.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $StartAtEnd == 1
    Call StartProgram
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  Call un.TakeSetupMutex
FunctionEnd

Section "Uninstall"
  Call un.CloseProgram

  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\${APP}.lnk"
  ; Only the program's own files: the folder is removed when nothing else is
  ; in it. The application data and the recordings live elsewhere.
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${ENCODER_EXE}"
  Delete "$INSTDIR\${ENCODER_TXT}"
  RMDir /r "$INSTDIR\${LICENSE_DIR}"
  Delete "$INSTDIR\${ICON_FILE}"
  Delete "$INSTDIR\${READER_EXE}"
  Delete "$INSTDIR\modelos\por.traineddata"
  Delete "$INSTDIR\modelos\eng.traineddata"
  RMDir "$INSTDIR\modelos"
  RMDir /r "$INSTDIR\${READER_LICENSE_DIR}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  DetailPrint "As gravações, os diários e as configurações continuam no computador:"
  DetailPrint "  $PROFILE\Gravador Tavu (ou a pasta indicada na configuração)"
  DetailPrint "  $LOCALAPPDATA\GravadorTavu"
SectionEnd

Section "-un.Links de momento"
  DeleteRegKey HKCU "${MOMENT_SCHEME_KEY}"
SectionEnd
