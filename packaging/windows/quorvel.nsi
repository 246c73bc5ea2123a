; The Windows installer, quorvel-<version>-windows-x64-setup.exe: a 64-bit
; program that installs Quorvel for every user of the machine. Compiled by
; packaging/windows/make_installer.sh, which defines:
;   VERSION, NUMERIC_VERSION (four numbers), PUBLISHER, ICON,
;   INSTALL_FILES and UNINSTALL_FILES (the File and Delete lists of the
;   staged program), OUTFILE; SIGN when the installer and its uninstaller
;   are to be signed (a command that signs the file it is given in place),
;   with SIGNED_PLUGINS (a folder of signed copies of NSIS's plugins).
Unicode true
Target amd64-unicode
!ifdef SIGNED_PLUGINS
    ; Found before NSIS's own plugins of the same names.
    !addplugindir /amd64-unicode "${SIGNED_PLUGINS}"
!endif
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define FIREWALL_RULE 'name="Quorvel" dir=in program="$INSTDIR\quorvel.exe"'
; The folder's permissions outside Program Files, set as setup makes it:
; Administrators and SYSTEM full control, Users read and execute
; (0x1200a9), for the folder and all in it, nothing inherited from above.
; Groups by their SIDs' short names: Windows translates the groups' names.
!define FOLDER_SDDL "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
!define FILE_ATTRIBUTE_REPARSE_POINT 0x400
!define FILE_PERSISTENT_ACLS 0x8
!define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
; Setup's exit codes, as the README lists them for administrators.
!define EXIT_STILL_RUNNING 3
!define EXIT_TOO_OLD 4
!define EXIT_FOREIGN_FOLDER 5
!define EXIT_NO_PERMISSIONS 6
!define EXIT_REPARSE_POINT 7
!define EXIT_OLD_VERSION_STAYS 8
!define EXIT_NOT_WRITTEN 9
; Windows 10 version 1607 (build 14393): Qt's libraries import functions that
; older versions lack (WaitOnAddress, GetDpiForWindow,
; SetProcessDpiAwarenessContext), and the program would not start.
!define OLDEST_BUILD 14393

Name "Quorvel"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorvel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Quorvel ${VERSION}"
!ifdef SIGN
    !finalize '${SIGN} "%1"' = 0
    !uninstfinalize '${SIGN} "%1"' = 0
!endif

VIProductVersion "${NUMERIC_VERSION}"
VIFileVersion "${NUMERIC_VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Quorvel"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "Quorvel Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckChosenFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the fallback; Windows' display language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Polish"

LangString TooOld ${LANG_ENGLISH} "Quorvel needs Windows 10 version 1607 (Anniversary Update) or later. This computer has an older Windows, so Setup will now close."
LangString TooOld ${LANG_POLISH} "Quorvel wymaga systemu Windows 10 w wersji 1607 (Anniversary Update) lub nowszej. Na tym komputerze jest starszy Windows, więc instalator zostanie zamknięty."
LangString StillRunning ${LANG_ENGLISH} "Quorvel is still running and did not close. Close its window and try again."
LangString StillRunning ${LANG_POLISH} "Quorvel nadal działa i nie dał się zamknąć. Zamknij jego okno i spróbuj ponownie."
LangString ForeignFolder ${LANG_ENGLISH} "The folder $INSTDIR already holds other files. Quorvel is installed only into an empty folder or over an earlier installation of Quorvel; choose another folder."
LangString ForeignFolder ${LANG_POLISH} "Folder $INSTDIR zawiera już inne pliki. Quorvel można zainstalować tylko w pustym folderze albo w miejscu wcześniejszej instalacji programu Quorvel; wybierz inny folder."
LangString NoFolderPermissions ${LANG_ENGLISH} "The folder $INSTDIR is on a drive that keeps no permissions (FAT or exFAT, say), where every user could change Quorvel's files, so Setup changed nothing. Choose a folder on an NTFS drive."
LangString NoFolderPermissions ${LANG_POLISH} "Folder $INSTDIR leży na dysku, który nie przechowuje uprawnień (na przykład FAT lub exFAT), więc każdy użytkownik mógłby zmienić pliki programu Quorvel; instalator niczego nie zmienił. Wybierz folder na dysku NTFS."
LangString ReparsePoint ${LANG_ENGLISH} "$R2 is a junction, a symbolic link or a mounted drive, which can lead somewhere other than its name says, so Setup changed nothing. Choose a folder with none of these on its path."
LangString ReparsePoint ${LANG_POLISH} "$R2 jest punktem połączenia, dowiązaniem symbolicznym lub zamontowanym dyskiem, który może prowadzić gdzie indziej, niż wskazuje nazwa, więc instalator niczego nie zmienił. Wybierz folder, na którego ścieżce nie ma takich elementów."
LangString UninstallerEnded ${LANG_ENGLISH} "its uninstaller ended with $R1"
LangString UninstallerEnded ${LANG_POLISH} "jego deinstalator zakończył się kodem $R1"
LangString UninstallerNotStarted ${LANG_ENGLISH} "its uninstaller could not be started"
LangString UninstallerNotStarted ${LANG_POLISH} "nie udało się uruchomić jego deinstalatora"
LangString OldVersionStays ${LANG_ENGLISH} "The installed Quorvel in $Recorded could not be removed ($R2), so Setup changed nothing and that version stays installed. If Quorvel is running in another user's session, close it there, then run Setup again."
LangString OldVersionStays ${LANG_POLISH} "Nie udało się usunąć programu Quorvel zainstalowanego w folderze $Recorded ($R2), więc instalator niczego nie zmienił i ta wersja pozostaje zainstalowana. Jeśli Quorvel działa w sesji innego użytkownika, zamknij go tam i uruchom instalator ponownie."
LangString NotWritten ${LANG_ENGLISH} "Setup could not make the folder $INSTDIR or write Quorvel's files in it, so Quorvel is not installed. Check that the drive has free space, then run Setup again."
LangString NotWritten ${LANG_POLISH} "Instalator nie mógł utworzyć folderu $INSTDIR lub zapisać w nim plików programu Quorvel, więc Quorvel nie został zainstalowany. Sprawdź, czy na dysku jest wolne miejsce, i uruchom instalator ponownie."
LangString NoFirewallRule ${LANG_ENGLISH} "The firewall rule for UDP port 7080 could not be added (netsh ended with $0)."
LangString NoFirewallRule ${LANG_POLISH} "Nie udało się dodać reguły zapory dla portu UDP 7080 (netsh zakończył się kodem $0)."

; Closes the program $INSTDIR\quorvel.exe, as its close buttons would, and
; waits for it to end, so that its files can be replaced or removed. What it
; shows may be more than its main window: an error box, titled "Quorvel"
; too, above it. So every visible top-level window of its process is asked
; to close, whatever its title, and the windows are looked at again every
; quarter of a second until the process has ended: closing a box lets its
; window close on the next request (Qt ignores a close request to a window
; that a modal box blocks), and whatever the program shows next is closed in
; turn. A window of the same title that belongs to another program (a folder
; named Quorvel, a copy started from the zip) is left alone. A program that
; does not end in 20 seconds stops the setup.
!macro CLOSE_RUNNING_PROGRAM un
; The first process, in the windows' Z order, of $INSTDIR\quorvel.exe that
; shows a window: its id in $R1 and a handle to wait for in $R2, which is 0
; when there is none.
Function ${un}FindInstalledProgram
    StrCpy $R0 0
    ${Do}
        StrCpy $R2 0
        FindWindow $R0 "" "" 0 $R0
        ${IfThen} $R0 P= 0 ${|} ${ExitDo} ${|}
        System::Call 'user32::IsWindowVisible(p R0) i .R3'
        ${IfThen} $R3 = 0 ${|} ${Continue} ${|}
        System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R1)'
        ; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x101000, i 0, i R1) p .R2'
        ${IfThen} $R2 P= 0 ${|} ${Continue} ${|}
        StrCpy $R3 ""
        System::Call 'kernel32::QueryFullProcessImageNameW(p R2, i 0, w .R3, *i ${NSIS_MAX_STRLEN})'
        ${IfThen} $R3 == "$INSTDIR\quorvel.exe" ${|} ${ExitDo} ${|}
        System::Call 'kernel32::CloseHandle(p R2)'
    ${Loop}
FunctionEnd

; Asks every visible top-level window of process $R1 to close (WM_CLOSE).
Function ${un}CloseWindowsOf
    StrCpy $R0 0
    ${Do}
        FindWindow $R0 "" "" 0 $R0
        ${IfThen} $R0 P= 0 ${|} ${ExitDo} ${|}
        System::Call 'user32::IsWindowVisible(p R0) i .R3'
        System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R4)'
        ${If} $R3 <> 0
        ${AndIf} $R4 = $R1
            System::Call 'user32::PostMessageW(p R0, i 0x0010, p 0, p 0)'
        ${EndIf}
    ${Loop}
FunctionEnd

Function ${un}CloseRunningProgram
    ${Do}
        Call ${un}FindInstalledProgram
        ${IfThen} $R2 P= 0 ${|} ${ExitDo} ${|}
        DetailPrint "Closing Quorvel (process $R1)"
        System::Call 'kernel32::GetTickCount() i .R5'
        ${Do}
            Call ${un}CloseWindowsOf
            ; What is left of the 20 seconds, at most a quarter of a second.
            System::Call 'kernel32::GetTickCount() i .R6'
            IntOp $R6 $R6 - $R5
            IntOp $R6 20000 - $R6
            ${IfThen} $R6 < 0 ${|} StrCpy $R6 0 ${|}
            ${IfThen} $R6 > 250 ${|} StrCpy $R7 250 ${|}
            ${IfThen} $R6 <= 250 ${|} StrCpy $R7 $R6 ${|}
            System::Call 'kernel32::WaitForSingleObject(p R2, i R7) i .R4'
            ${If} $R4 = 0
            ${OrIf} $R6 <= 250
                ${ExitDo}
            ${EndIf}
        ${Loop}
        System::Call 'kernel32::CloseHandle(p R2)'
        ${If} $R4 <> 0
            MessageBox MB_OK|MB_ICONSTOP "$(StillRunning)" /SD IDOK
            SetErrorLevel ${EXIT_STILL_RUNNING}
            Quit
        ${EndIf}
        ; Ended: look for another copy.
    ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM ""
!insertmacro CLOSE_RUNNING_PROGRAM "un."

; The installed Quorvel's folder, as CanonicalPath gives it: the Apps &
; features entry, which only administrators can change, says where it is.
; Empty when there is none.
Var Recorded
; 1 once setup has made $INSTDIR: from then on, a failure removes what
; setup wrote there, and only then (a folder it did not make is not its to
; empty).
Var FolderMade

; The canonical form of the path $R0, into $R0: absolute, without "." or
; "..", without a separator at its end, and with the long names of the
; folders on it that exist (PROGRA~1 is Program Files), so that whatever
; is decided about a folder is decided about the one Windows opens. The
; names of folders that do not exist yet stay as typed: setup makes them
; so. A path that Windows cannot resolve stays as it is, and making the
; folder fails. Uses $R1-$R4.
Function CanonicalPath
    System::Call 'kernel32::GetFullPathNameW(w R0, i ${NSIS_MAX_STRLEN}, w .R1, p 0) i .R2'
    ${If} $R2 = 0
    ${OrIf} $R2 >= ${NSIS_MAX_STRLEN}
        Return
    ${EndIf}
    ${Do}
        StrCpy $R2 $R1 1 -1
        StrLen $R3 $R1
        ${If} $R2 != "\"
        ${OrIf} $R3 <= 3
            ${ExitDo}
        ${EndIf}
        StrCpy $R1 $R1 -1
    ${Loop}
    ; GetLongPathNameW answers only for a path that exists: the deepest
    ; folder on it that does, with the rest ($R3) after it.
    StrCpy $R3 ""
    ${Do}
        System::Call 'kernel32::GetLongPathNameW(w R1, w .R2, i ${NSIS_MAX_STRLEN}) i .R4'
        ${If} $R4 > 0
        ${AndIf} $R4 < ${NSIS_MAX_STRLEN}
            StrCpy $R0 "$R2$R3"
            Return
        ${EndIf}
        ${GetParent} $R1 $R2
        ${IfThen} $R2 == "" ${|} ${ExitDo} ${|}
        ${GetFileName} $R1 $R4
        StrCpy $R3 "\$R4$R3"
        StrCpy $R1 $R2
    ${Loop}
    StrCpy $R0 "$R1$R3"
FunctionEnd

; The first of the path $R0 and the folders above it that is a reparse
; point (a junction, a symbolic link, a drive mounted in a folder), into
; $R2; empty when none is. Such a name leads wherever its maker points it,
; now or later: a standard user who made one could turn it to a folder of
; their own, whose uninstall.exe the next setup runs as administrator and
; whose quorvel.exe the firewall rule admits. Each name is asked without
; a separator at its end, which Windows would follow. Uses $R1, $R3.
Function FindReparsePoint
    StrCpy $R2 $R0
    ${Do}
        System::Call 'kernel32::GetFileAttributesW(w R2) i .R3'
        ${If} $R3 <> -1
            IntOp $R3 $R3 & ${FILE_ATTRIBUTE_REPARSE_POINT}
            ${IfThen} $R3 <> 0 ${|} Return ${|}
        ${EndIf}
        ${GetParent} $R2 $R1
        ; Up to the drive's root folder ("C:\"), not the drive ("C:").
        StrLen $R3 $R1
        ${IfThen} $R3 <= 2 ${|} ${ExitDo} ${|}
        StrCpy $R2 $R1
    ${Loop}
    StrCpy $R2 ""
FunctionEnd

; Whether $INSTDIR is inside Program Files: $R0 is 1 or 0. Uses $R1.
Function IsInProgramFiles
    StrCpy $R0 1
    StrLen $R1 "$PROGRAMFILES64\"
    StrCpy $R1 $INSTDIR $R1
    ${IfThen} $R1 == "$PROGRAMFILES64\" ${|} Return ${|}
    StrLen $R1 "$PROGRAMFILES32\"
    StrCpy $R1 $INSTDIR $R1
    ${IfThen} $R1 == "$PROGRAMFILES32\" ${|} Return ${|}
    StrCpy $R0 0
FunctionEnd

; Whether the drive of $INSTDIR keeps permissions: $R0 is 1 or 0. FAT and
; exFAT keep none, whatever a folder is made with. Asked through a handle
; to the nearest folder on the path that exists, so that a drive mounted
; in a folder answers for itself. Uses $R1-$R3.
Function KeepsPermissions
    StrCpy $R0 0
    StrCpy $R1 $INSTDIR
    ${Do}
        StrLen $R2 $R1
        ${IfThen} $R2 = 2 ${|} StrCpy $R1 "$R1\" ${|}
        System::Call 'kernel32::GetFileAttributesW(w R1) i .R2'
        ${IfThen} $R2 <> -1 ${|} ${ExitDo} ${|}
        ${GetParent} $R1 $R1
        ${IfThen} $R1 == "" ${|} Return ${|}
    ${Loop}
    System::Call 'kernel32::CreateFileW(w R1, i 0, i 7, p 0, i 3, i ${FILE_FLAG_BACKUP_SEMANTICS}, p 0) p .R2'
    ${IfThen} $R2 P= -1 ${|} Return ${|}
    System::Call 'kernel32::GetVolumeInformationByHandleW(p R2, p 0, i 0, p 0, p 0, *i .R3, p 0, i 0) i .R1'
    System::Call 'kernel32::CloseHandle(p R2)'
    ${IfThen} $R1 = 0 ${|} Return ${|}
    IntOp $R3 $R3 & ${FILE_PERSISTENT_ACLS}
    ${IfThen} $R3 <> 0 ${|} StrCpy $R0 1 ${|}
FunctionEnd

; Whether $INSTDIR may hold Quorvel's files: $R0 is 1 when the folder does
; not exist, is empty, or is the installed Quorvel's, 0 otherwise. Into any
; other folder, files of the same names would be overwritten, and deleted
; again by the uninstaller. Uses $R1, $R2.
Function IsFolderOfItsOwn
    StrCpy $R0 1
    ${IfThen} $Recorded == $INSTDIR ${|} Return ${|}
    FindFirst $R1 $R2 "$INSTDIR\*"
    ${DoWhile} $R2 != ""
        ${If} $R2 != "."
        ${AndIf} $R2 != ".."
            StrCpy $R0 0
            ${ExitDo}
        ${EndIf}
        FindNext $R1 $R2
    ${Loop}
    FindClose $R1
FunctionEnd

; Whether setup may install into $INSTDIR, made canonical first: $R0 is 0
; when it may, and otherwise setup's exit code for the refusal, with its
; message in $R1. Changes nothing on the computer.
Function CheckFolder
    StrCpy $R0 $INSTDIR
    Call CanonicalPath
    StrCpy $INSTDIR $R0
    Call FindReparsePoint
    ${If} $R2 != ""
        StrCpy $R0 ${EXIT_REPARSE_POINT}
        StrCpy $R1 "$(ReparsePoint)"
        Return
    ${EndIf}
    Call IsFolderOfItsOwn
    ${If} $R0 = 0
        StrCpy $R0 ${EXIT_FOREIGN_FOLDER}
        StrCpy $R1 "$(ForeignFolder)"
        Return
    ${EndIf}
    Call IsInProgramFiles
    ${If} $R0 = 0
        Call KeepsPermissions
        ${If} $R0 = 0
            StrCpy $R0 ${EXIT_NO_PERMISSIONS}
            StrCpy $R1 "$(NoFolderPermissions)"
            Return
        ${EndIf}
    ${EndIf}
    StrCpy $R0 0
FunctionEnd

; The folder page's Next button: another folder is asked for.
Function CheckChosenFolder
    Call CheckFolder
    ${If} $R0 <> 0
        MessageBox MB_OK|MB_ICONEXCLAMATION "$R1"
        Abort
    ${EndIf}
FunctionEnd

; Ends setup with the message $R1 and the exit code $R0.
Function Refuse
    MessageBox MB_OK|MB_ICONSTOP "$R1" /SD IDOK
    SetErrorLevel $R0
    Quit
FunctionEnd

; The files that setup writes, the folder and the shortcut, removed by the
; uninstaller and by a setup that could not finish.
!macro REMOVE_INSTALLED_FILES
    !include "${UNINSTALL_FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Quorvel.lnk"
!macroend

; What setup wrote, removed after a failure: no half-installed Quorvel is
; left, and nothing in Apps & features names one (the entry is written last).
Function RemoveWritten
    ${IfThen} $FolderMade != 1 ${|} Return ${|}
    ; SetOutPath made the folder setup's current folder, which Windows
    ; does not remove.
    SetOutPath "$TEMP"
    !insertmacro REMOVE_INSTALLED_FILES
FunctionEnd

; Stops setup when a folder or a file could not be made: a full drive, a
; folder that something took the place of, a file another program holds.
Function NotWritten
    Call RemoveWritten
    StrCpy $R0 ${EXIT_NOT_WRITTEN}
    StrCpy $R1 "$(NotWritten)"
    Call Refuse
FunctionEnd

; A File that fails in an interactive setup asks whether to abort, retry or
; ignore (a silent one ignores, and the error flag tells); a file that
; cannot be written to its end aborts. An abort ends up here.
Function .onInstFailed
    Call RemoveWritten
    SetErrorLevel ${EXIT_NOT_WRITTEN}
FunctionEnd

; The installed version is removed by its own uninstaller, which setup runs
; as administrator: its folder must be what Quorvel's setup made, not a
; junction that now leads to someone else's uninstall.exe.
Function CheckInstalledVersion
    ${IfThen} $Recorded == "" ${|} Return ${|}
    StrCpy $R0 $Recorded
    Call FindReparsePoint
    ${If} $R2 != ""
        StrCpy $R0 ${EXIT_REPARSE_POINT}
        StrCpy $R1 "$(ReparsePoint)"
        Call Refuse
    ${EndIf}
FunctionEnd

; An installed version (older, or this one again): its own uninstaller
; removes its files, shortcut, rule and entry, so that nothing of it is
; left beside the new files. Run in place (_?=) so that it can be waited
; for. When it fails (say its program runs in another user's session,
; where setup cannot see its windows, and it ends with 3), setup stops and
; the installed version stays as it was: installing beside it would leave
; its files and its firewall rule with nothing to remove them.
Function RemoveInstalledVersion
    ${If} $Recorded == ""
    ${OrIfNot} ${FileExists} "$Recorded\uninstall.exe"
        Return
    ${EndIf}
    DetailPrint "Removing the installed version from $Recorded"
    ClearErrors
    ExecWait '"$Recorded\uninstall.exe" /S _?=$Recorded' $R1
    ${If} ${Errors}
        StrCpy $R2 "$(UninstallerNotStarted)"
    ${ElseIf} $R1 <> 0
        StrCpy $R2 "$(UninstallerEnded)"
    ${Else}
        Delete "$Recorded\uninstall.exe"
        RMDir "$Recorded"
        Return
    ${EndIf}
    StrCpy $R0 ${EXIT_OLD_VERSION_STAYS}
    StrCpy $R1 "$(OldVersionStays)"
    Call Refuse
FunctionEnd

; Makes $INSTDIR. Outside Program Files a folder's permissions are those
; of wherever it is, and the root of a second drive often lets every user
; write. So there setup installs only into a folder of its own making, with
; its permissions (FOLDER_SDDL) from the moment it exists. A folder found
; there, even an empty one, may be a standard user's, who could keep a
; handle to it that changes its permissions afterwards, or a file put into
; it before its permissions changed: it is removed (the installed version's
; after its uninstaller emptied it; another one only if empty, as
; CheckFolder found it) and made anew, and making it fails when something
; has taken its place meanwhile. Folders above it that do not exist are
; made the same way. Inside Program Files the folder gets Windows' own
; permissions, which are these and a few for Windows' services.
Function MakeFolder
    Call IsInProgramFiles
    ${If} $R0 = 1
        ClearErrors
        CreateDirectory "$INSTDIR"
        ${IfThen} ${Errors} ${|} Call NotWritten ${|}
        StrCpy $FolderMade 1
        Return
    ${EndIf}
    DetailPrint "Making $INSTDIR, writable by administrators only"
    RMDir "$INSTDIR"
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_SDDL}", i 1, *p .R5, p 0) i .R0'
    ${IfThen} $R0 = 0 ${|} Call NotWritten ${|}
    ; SECURITY_ATTRIBUTES: its size, 4 bytes of padding, the descriptor,
    ; the handle not inherited and the padding to 24 bytes.
    System::Call '*(i 24, i 0, p R5, i 0, i 0) p .R6'
    ; The folders to make go on the stack, the deepest first.
    StrCpy $R1 $INSTDIR
    StrCpy $R2 0
    ${Do}
        Push $R1
        IntOp $R2 $R2 + 1
        ${GetParent} $R1 $R1
        ${IfThen} $R1 == "" ${|} ${ExitDo} ${|}
        System::Call 'kernel32::GetFileAttributesW(w R1) i .R3'
    ${LoopUntil} $R3 <> -1
    StrCpy $R4 1
    ${DoWhile} $R2 > 0
        Pop $R1
        IntOp $R2 $R2 - 1
        ${If} $R4 <> 0
            System::Call 'kernel32::CreateDirectoryW(w R1, p R6) i .R4'
        ${EndIf}
    ${Loop}
    System::Free $R6
    System::Call 'kernel32::LocalFree(p R5)'
    ${IfThen} $R4 = 0 ${|} Call NotWritten ${|}
    StrCpy $FolderMade 1
FunctionEnd

Function .onInit
    ${IfNot} ${AtLeastWin10}
    ${OrIfNot} ${AtLeastBuild} ${OLDEST_BUILD}
        MessageBox MB_OK|MB_ICONSTOP "$(TooOld)" /SD IDOK
        SetErrorLevel ${EXIT_TOO_OLD}
        Quit
    ${EndIf}
    SetRegView 64
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${IfThen} $R0 != "" ${|} Call CanonicalPath ${|}
    StrCpy $Recorded $R0
FunctionEnd

Section "Quorvel"
    SetShellVarContext all
    ; Everything that can refuse comes before anything is changed. A silent
    ; setup has no folder page: the same checks.
    Call CheckFolder
    ${IfThen} $R0 <> 0 ${|} Call Refuse ${|}
    Call CheckInstalledVersion
    Call CloseRunningProgram
    Call RemoveInstalledVersion

    Call MakeFolder
    ClearErrors
    !include "${INSTALL_FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Quorvel.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\quorvel.exe" 0
    ${IfThen} ${Errors} ${|} Call NotWritten ${|}

    ; The devices answer the broadcast from their own addresses, which
    ; Windows' firewall counts as unsolicited: let them in, for this program
    ; and this port only. A failure leaves the program installed (the README
    ; gives the command to run by hand).
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule ${FIREWALL_RULE}'
    Pop $0
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall add rule ${FIREWALL_RULE} action=allow protocol=UDP localport=7080 profile=any enable=yes'
    Pop $0
    ${If} $0 != 0
        DetailPrint "$(NoFirewallRule)"
    ${EndIf}

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvel.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    Call un.CloseRunningProgram
    nsExec::ExecToLog '"$SYSDIR\netsh.exe" advfirewall firewall delete rule ${FIREWALL_RULE}'
    Pop $0
    !insertmacro REMOVE_INSTALLED_FILES
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
