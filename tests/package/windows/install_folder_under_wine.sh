#!/usr/bin/env bash
# install_folder_under_wine.sh ZIP INSTALLER STAND-IN
# The installer's folder under Wine, silently, in a Wine prefix of its own.
# Run by ctest in a Wine lab (wine_lab.sh). STAND-IN (a recording stand-in,
# recording_stand_in.cpp) replaces Wine's netsh and icacls, which do
# nothing, and plays an installed version's uninstaller that fails. /D= is
# typed through `cmd /c`, so that setup gets its command line as an
# administrator types it, spaces and all.
#
# What Wine cannot show, and what stands in for it here:
#   - permissions: Wine keeps no security descriptor and enforces none; it
#     turns the one a folder is created with into the folder's Unix mode.
#     Setup's (Administrators and SYSTEM full control, Users read and
#     execute, nobody else) comes out as 750, where a folder made without
#     one is 755: a folder that setup made with its permissions is 750, and
#     one it found (made 777 here beforehand) stays 777 if used as found.
#     That no other user can change such a folder, nor anything inherited,
#     is Windows' part, and is not seen here.
#   - junctions: Wine cannot make one (mklink /J, FSCTL_SET_REPARSE_POINT
#     and CreateSymbolicLinkW all fail or do nothing), but shows a Unix
#     symbolic link to a folder as a reparse point, as Windows shows a
#     junction: such links stand in for them.
#   - a drive without permissions (FAT, exFAT; exit code 6): Wine reports
#     every Linux file system here as NTFS, keeping them.
#   - another user's session, where the installed program's windows cannot
#     be seen: an uninstaller that ends with 3, as it does then, stands in.
#
# One after the other:
#   - into Program Files, no /D=: installed, the folder as Windows makes it
#     (755 here), no icacls call;
#   - a table of folders as typed, each install moving the installation:
#     an empty C:\Tools\Quorvel made beforehand, setup's own again (the
#     installed one), C:\Program Files\..\Quorvel2, and Program Files by
#     its short name with "." and a separator at the end: each lands in
#     the folder Windows resolves the name to, made with setup's
#     permissions outside Program Files, the earlier folder gone, and no
#     icacls call;
#   - a table of refusals, each with its exit code, changing nothing (the
#     installed files and the Apps & features entry, the folders involved,
#     no netsh call): a folder with another program's files (5), a junction
#     as the folder and as a folder above it (7), and the installed
#     version's folder turned into a junction to a folder with another
#     uninstall.exe (7, which is not run);
#   - the installed version's uninstaller ending with 3: setup ends with 8,
#     the version and its entry stay, the new folder is not made;
#   - a drive that fills up while files are written (a small tmpfs): exit
#     code 9, no file, folder, shortcut or entry left.
set -euo pipefail
zip=$1 installer=$2 stand_in=$3
. "$(dirname "$0")/wine_prefix.sh"
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d;netsh.exe=n;icacls.exe=n'

drive_c=$WINEPREFIX/drive_c
system32=$drive_c/windows/system32
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel.lnk"

start_xvfb 800x600
$wine wineboot -i >/dev/null 2>&1
$wine winecfg -v win10 >/dev/null 2>&1  # a new prefix plays Windows 7
cp "$stand_in" "$system32/netsh.exe"
cp "$stand_in" "$system32/icacls.exe"
cp "$installer" "$drive_c/setup.exe"
unzip -q "$zip" -d "$work/zip"

# The calls made of netsh or icacls, without the program's path.
calls_of() {
    [ ! -f "$system32/$1-calls.txt" ] || tr -d '\r' <"$system32/$1-calls.txt" | sed 's/^"[^"]*\.exe" //'
}
location() { $wine reg query "$key" /v InstallLocation 2>/dev/null | tr -d '\r' | sed -n 's/^ *InstallLocation *REG_SZ *//p'; }
unix_path() { echo "$drive_c/$(tr '\\' / <<<"${1#C:\\}")"; }
mode_of() { stat -c %a "$(unix_path "$1")"; }
# Checks that Quorvel is installed in the Windows folder $1, as the zip's
# files, and that the Apps & features entry says so.
installed_in() {
    local differences
    differences=$(diff -r "$work/zip" "$(unix_path "$1")" 2>&1 | grep -v 'Only in .*: uninstall\.exe$' || true)
    [ -z "$differences" ] || fail "the files in $1 differ from the zip's: $differences"
    [ "$(location)" = "$1" ] || fail "the entry's InstallLocation is '$(location)', not '$1'"
}
# Installs silently into the Windows folder $1, typed after /D= as it is,
# and checks the exit status $2.
install_into() {
    run_setup cmd /c "C:\\setup.exe /S /D=$1"
    [ "$status" = "$2" ] || fail "setup into $1 ended with $status, not $2"
}
# What a refused or failed setup must leave as it was: the installation's
# files and entry, and netsh's calls.
state() {
    (cd "$drive_c" && find . -path ./windows -prune -o -path ./users -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
    $wine reg query "$key" 2>/dev/null | tr -d '\r' || true
    calls_of netsh
}

run_setup "$installer" /S
[ "$status" = 0 ] || fail "setup into Program Files ended with $status"
installed_in 'C:\Program Files\Quorvel'
[ "$(mode_of 'C:\Program Files\Quorvel')" = 755 ] || fail "the folder in Program Files has mode $(mode_of 'C:\Program Files\Quorvel')"

# Folders as typed: where setup installs, and the mode of the folder there.
mkdir -p "$drive_c/Tools/Quorvel"
chmod 777 "$drive_c/Tools/Quorvel"
short_program_files=$($wine winepath -s 'C:\Program Files' 2>/dev/null | tr -d '\r')
[[ "$short_program_files" =~ ^C:\\[^\ ]+$ ]] || fail "no short name for Program Files: '$short_program_files'"
typed=(
    'C:\Tools\Quorvel|C:\Tools\Quorvel|750'
    'C:\Tools\Quorvel|C:\Tools\Quorvel|750'
    'C:\Program Files\..\Quorvel2|C:\Quorvel2|750'
    "$short_program_files\\.\\Quorvel\\|C:\\Program Files\\Quorvel|755"
)
for row in "${typed[@]}"; do
    IFS='|' read -r folder lands mode <<<"$row"
    earlier=$(location)
    install_into "$folder" 0
    installed_in "$lands"
    [ "$(mode_of "$lands")" = "$mode" ] || fail "setup into $folder left $lands with mode $(mode_of "$lands"), not $mode"
    [ "$earlier" = "$lands" ] || [ ! -e "$(unix_path "$earlier")" ] || fail "setup into $folder left $earlier"
done
[ -z "$(calls_of icacls)" ] || fail "icacls was called: $(calls_of icacls)"

# Refusals. Another program's folder, with files of Quorvel's names among
# its own; links to empty folders as the folder and above it; the
# installed version's folder replaced by a link to a folder with an
# uninstall.exe of someone else's (the stand-in, which records being run).
other=$drive_c/Tools/Other
mkdir -p "$other" "$drive_c/Target" "$drive_c/Elsewhere" "$drive_c/Planted"
echo "another program" >"$other/readme.txt"
echo "another program's uninstaller" >"$other/uninstall.exe"
cp "$work/zip/quorvel.exe" "$other/"
ln -s Target "$drive_c/Linked"
ln -s Elsewhere "$drive_c/LinkedAbove"
cp "$stand_in" "$drive_c/Planted/uninstall.exe"
refused=(
    'C:\Tools\Other|5'
    'C:\Linked|7'
    'C:\LinkedAbove\Quorvel|7'
)
before=$(state)
for row in "${refused[@]}"; do
    IFS='|' read -r folder code <<<"$row"
    install_into "$folder" "$code"
    [ "$(state)" = "$before" ] || fail "the refused setup into $folder changed: $(diff <(echo "$before") <(state))"
    [ -z "$(find "$drive_c/Target" "$drive_c/Elsewhere" -mindepth 1)" ] || fail "the refused setup into $folder wrote behind a link"
done
installed=$drive_c/Program\ Files/Quorvel
mv "$installed" "$drive_c/Moved"
ln -s ../Planted "$installed"
install_into 'C:\Quorvel3' 7
[ ! -e "$drive_c/Planted/uninstall-calls.txt" ] || fail "setup ran the uninstall.exe behind the link"
[ ! -e "$drive_c/Quorvel3" ] || fail "setup made C:\\Quorvel3 after refusing"
rm "$installed"
mv "$drive_c/Moved" "$installed"

# The installed version's uninstaller fails, as it does when its program
# runs in another user's session.
uninstaller=$installed/uninstall.exe
cp "$uninstaller" "$work/uninstall.exe"
cp "$stand_in" "$uninstaller"
echo 3 >"$installed/uninstall-status.txt"
before=$(state)
install_into 'C:\Tools\New' 8
[ "$(tr -d '\r' <"$installed/uninstall-calls.txt")" = "\"C:\\Program Files\\Quorvel\\uninstall.exe\" /S _?=C:\\Program Files\\Quorvel" ] \
    || fail "the uninstaller was run as: $(cat "$installed/uninstall-calls.txt")"
rm "$installed/uninstall-calls.txt"
[ "$(state)" = "$before" ] || fail "setup changed things after the uninstaller failed: $(diff <(echo "$before") <(state))"
[ ! -e "$drive_c/Tools/New" ] || fail "setup made C:\\Tools\\New after the uninstaller failed"
cp "$work/uninstall.exe" "$uninstaller"
rm "$installed/uninstall-status.txt"

# A drive that fills up under the files (D:, a small tmpfs: one mounted in
# a folder of C: is a reparse point to Wine, as it is to Windows): the
# installed version is removed first, and nothing of the new one is left.
mkdir "$work/small"
mount -t tmpfs -o size=64k quorvel-small "$work/small"
ln -s "$work/small" "$WINEPREFIX/dosdevices/d:"
run_setup cmd /c 'C:\setup.exe /S /D=D:\Quorvel'
left=$(find "$work/small" -mindepth 1)
umount "$work/small"
[ "$status" = 9 ] || fail "setup onto the full drive ended with $status, not 9"
[ -z "$left" ] || fail "files left on the full drive: $left"
$wine reg query "$key" >/dev/null 2>&1 && fail "an Apps & features entry is left after the drive filled up: $(location)"
[ ! -e "$shortcut" ] || fail "the shortcut is left after the drive filled up"
[ ! -e "$installed" ] || fail "the earlier installation is left: $(ls "$installed")"
echo "PASS: the installer's folder under Wine (Program Files as Windows makes it; ${#typed[@]} folders as typed installed where Windows resolves them, made by setup outside Program Files; ${#refused[@]} refusals and a junction in place of the installed folder changing nothing; a failing uninstaller ends setup with 8, nothing changed; a full drive ends it with 9, nothing left)"
