#!/usr/bin/env bash
# complete_install.sh FOLDER VERSION EPOCH LICENSE QT-BIN DLL-FOLDER...
# The last install step of the Windows package (packaging/windows/CMakeLists.txt),
# run on the folder that holds quorvel.exe with the DLLs and plugins CMake
# installed beside it (stripped when installing with --strip, as CPack does):
#   - LICENSE.txt (LICENSE) and THIRD-PARTY-NOTICES.txt (the libraries'
#     licences, each DLL named with where it comes from: Qt's build in
#     QT-BIN, or the Debian package that holds it in one of the DLL-FOLDERs,
#     looked up in that order, as the install found them);
#   - with QUORVEL_SIGNING_CERTIFICATE set, every program and DLL signed
#     (scripts/sign-windows.sh);
#   - every file and folder given the same permissions (644, 755 for
#     programs, DLLs and folders) and the time EPOCH, whatever the umask and
#     the clock: the zip and the installer store both.
set -euo pipefail
# The notices list files in sorted order: the same in every locale.
export LC_ALL=C
folder=$1 version=$2 epoch=$3 license=$4 qt_bin=$5
dll_folders=("${@:5}")
repo=$(cd "$(dirname "$0")/../.." && pwd)

# Windows' Notepad before version 1809 shows a text file on one line unless
# its lines end in CR LF.
crlf() { sed 's/\r*$/\r/'; }

# Where each shipped DLL comes from, for its licence: qt, or the Debian
# package that holds it. The plugins are Qt's.
declare -A source_of=()
for file in $(cd "$folder" && find . -name '*.dll' -printf '%P\n'); do
    [ "$(dirname "$file")" = . ] || { source_of[$file]=qt; continue; }
    for dir in "${dll_folders[@]}"; do
        [ -f "$dir/$file" ] || continue
        if [ "$dir" = "$qt_bin" ]; then
            source_of[$file]=qt
        else
            source_of[$file]=$(dpkg -S "$(realpath "$dir/$file")" | cut -d: -f1)
        fi
        break
    done
    [ -n "${source_of[$file]:-}" ] || { echo "complete_install: $file is in none of ${dll_folders[*]}" >&2; exit 1; }
done

# The shipped files from one source, as Windows writes their paths.
shipped_from() {
    for file in "${!source_of[@]}"; do [ "${source_of[$file]}" = "$1" ] && echo "$file"; done | sort | paste -sd' ' | tr / '\\'
}

write_notices() {
    local qt_package package
    local -a runtime_packages
    qt_package=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    mapfile -t runtime_packages < <(printf '%s\n' "${source_of[@]}" | grep -vx qt | sort -u)
    cat <<EOF_NOTICES
Quorvel $version for Windows. quorvel.exe is licensed under the MIT License
(LICENSE.txt). The libraries beside it come from other projects:

- $(shipped_from qt)
  Qt ${qt_package%%[+-]*}, (c) The Qt Company Ltd. and other contributors,
  licensed under the GNU Lesser General Public License version 3 (its text
  and that of the GNU General Public License version 3 it builds on are at
  the end of this file). Built from Debian's source package qt6-base
  $qt_package (apt-get source qt6-base=$qt_package) by the script
  scripts/build-qt-windows.sh of Quorvel's sources, which lists the build
  options and its changes to Qt's build files. You may replace these files
  with your own build of the same Qt version. Qt carries code of other
  projects (zlib, libpng, FreeType, HarfBuzz, PCRE2 and more); each is named
  with its licence in Debian's copyright file for qt6-base, below.
EOF_NOTICES
    for package in "${runtime_packages[@]}"; do
        echo "- $(shipped_from "$package")"
        echo "  From Debian's package $package $(dpkg-query -W -f='${Version}' "$package") (source package"
        echo "  $(dpkg-query -W -f='${source:Package}' "$package")); licences in its copyright file, below."
    done
    for package in libqt6core6 "${runtime_packages[@]}"; do
        printf '\n\n===== Debian copyright file of %s =====\n\n' "$package"
        cat "/usr/share/doc/$package/copyright"
    done
    printf '\n\n===== GNU Lesser General Public License version 3 =====\n\n'
    cat /usr/share/common-licenses/LGPL-3
    printf '\n\n===== GNU General Public License version 3 =====\n\n'
    cat /usr/share/common-licenses/GPL-3
}

crlf <"$license" >"$folder/LICENSE.txt"
write_notices | crlf >"$folder/THIRD-PARTY-NOTICES.txt"

if [ -n "${QUORVEL_SIGNING_CERTIFICATE:-}" ]; then
    find "$folder" -name '*.exe' -o -name '*.dll' | sort | while read -r file; do
        bash "$repo/scripts/sign-windows.sh" "$file"
    done
else
    echo "complete_install: not signed (QUORVEL_SIGNING_CERTIFICATE names no certificate)" >&2
fi

find "$folder" -type d -exec chmod 755 {} +
find "$folder" -type f -exec chmod 644 {} +
find "$folder" -type f \( -name '*.exe' -o -name '*.dll' \) -exec chmod 755 {} +
find "$folder" -exec touch -h -d "@$epoch" {} +
