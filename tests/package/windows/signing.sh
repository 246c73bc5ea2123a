#!/usr/bin/env bash
# signing.sh UNSIGNED-ZIP UNSIGNED-INSTALLER
# The signing path of scripts/package-windows.sh, with a throwaway
# certificate authority made here that certifies a code-signing certificate
# and a timestamping authority (tests/package/windows/timestamp_authority.py, on
# 127.0.0.1 of the namespace it runs in): in the package made with both,
# every program and DLL is signed and timestamped, each signature and its
# timestamp verifying against the authority: in the zip; the installer
# itself and every one it carries, unpacked with 7z (the program's files,
# the uninstaller, the NSIS plugins that setup unpacks and runs); and every
# one in the folder it installs (under Wine, in a prefix of its own). The
# test lists each file that is not, and fails on one. Each file of the
# signed zip and installer is the unsigned one's (the arguments, made by the
# same build) but for its signature.
# scripts/sign-windows.sh alone: without a timestamping server the
# signature verifies and carries no timestamp; with a server that does not
# answer, signing fails and the file stays as it was. The package made
# without a certificate (the arguments) is not signed. Run by ctest in a
# Wine lab (wine_lab.sh).
set -euo pipefail
unsigned_zip=$1 unsigned_installer=$2
. "$(dirname "$0")/wine_prefix.sh"
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

# The authority, and the two certificates it issues.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Quorvel throwaway test authority" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign \
    -keyout "$work/authority-key.pem" -out "$work/authority.pem" 2>/dev/null
certify() {  # NAME SUBJECT EXTENDED-KEY-USAGE
    openssl req -new -newkey rsa:2048 -nodes -subj "/CN=$2" -keyout "$work/$1-key.pem" -out "$work/$1.csr" 2>/dev/null
    printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" >"$work/$1.ext"
    openssl x509 -req -in "$work/$1.csr" -CA "$work/authority.pem" -CAkey "$work/authority-key.pem" -days 1 \
        -extfile "$work/$1.ext" -out "$work/$1.pem" 2>/dev/null
}
certify signer "Quorvel throwaway test signer" codeSigning
certify timestamper "Quorvel throwaway timestamping authority" critical,timeStamping
openssl pkcs12 -export -inkey "$work/signer-key.pem" -in "$work/signer.pem" -certfile "$work/authority.pem" \
    -passout pass:throwaway -out "$work/signer.p12"

echo 01 >"$work/timestamp-serial"
cat >"$work/timestamper.cnf" <<EOF
[ tsa ]
default_tsa = throwaway
[ throwaway ]
serial = $work/timestamp-serial
signer_cert = $work/timestamper.pem
signer_key = $work/timestamper-key.pem
certs = $work/authority.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.57264.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
# Debian's python3, whatever else PATH offers.
/usr/bin/python3 "$repo/tests/package/windows/timestamp_authority.py" "$work/timestamper.cnf" "$work/timestamper.port" \
    2>"$work/timestamper.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/timestamper.port" ] && break; sleep 0.1; done
[ -s "$work/timestamper.port" ] || fail "the timestamping authority did not start"
timestamper=http://127.0.0.1:$(cat "$work/timestamper.port")
export QUORVEL_SIGNING_CERTIFICATE=$work/signer.p12 QUORVEL_SIGNING_PASSWORD=throwaway

# verified FILE: the signature verifies against the authority; verify.log says the rest.
verified() {
    osslsigncode verify -CAfile "$work/authority.pem" -TSA-CAfile "$work/authority.pem" -in "$1" >"$work/verify.log" 2>&1
}
timestamped() {
    verified "$1" && grep -q '^Timestamp Server Signature verification: ok' "$work/verify.log" \
        && grep -q 'Subject: /CN=Quorvel throwaway timestamping authority' "$work/verify.log"
}

QUORVEL_SIGNING_TIMESTAMP_URL=$timestamper bash "$repo/scripts/package-windows.sh" "$work/dist" >"$work/package.log" 2>&1 \
    || fail "packaging with the certificate and the timestamping authority failed"
signed_zip=$(ls "$work"/dist/*.zip)
signed_installer=$(ls "$work"/dist/*-setup.exe)
# not_timestamped FOLDER WHERE: each program and DLL in FOLDER that is not
# signed with a timestamp, as "WHERE: path", one a line; fails when FOLDER
# holds fewer than its share of them.
not_timestamped() {
    local file found=0
    while IFS= read -r -d '' file; do
        found=$((found + 1))
        timestamped "$file" || echo "$2: ${file#"$1"/}"
    done < <(find "$1" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
    [ "$found" -ge "$3" ] || echo "$2: only $found programs and DLLs, expected at least $3"
}
mkdir "$work/signed" "$work/unsigned-package"
unzip -q "$signed_zip" -d "$work/signed/zip"
7z x -y -o"$work/signed/setup" "$signed_installer" >/dev/null
for carried in quorvel.exe uninstall.exe '$PLUGINSDIR/System.dll' '$PLUGINSDIR/nsExec.dll'; do
    [ -f "$work/signed/setup/$carried" ] || fail "7z found no $carried in the installer: $(cd "$work/signed/setup" && find . -type f | paste -sd' ')"
done
shipped=$(find "$work/signed/zip" -iname '*.exe' -o -iname '*.dll' | wc -l)
unsigned=$(not_timestamped "$work/signed/zip" zip "$shipped"
    timestamped "$signed_installer" || echo "the installer itself"
    not_timestamped "$work/signed/setup" installer $((shipped + 3)))

start_xvfb 800x600
$wine wineboot -i >/dev/null 2>&1
$wine winecfg -v win10 >/dev/null 2>&1  # a new prefix plays Windows 7
$wine "$signed_installer" /S >"$work/install.log" 2>&1 || fail "the signed installer failed"
folder="$WINEPREFIX/drive_c/Program Files/Quorvel"
unsigned+=$(echo; not_timestamped "$folder" installed $((shipped + 1)))
unsigned=$(grep . <<<"$unsigned" || true)
[ -z "$unsigned" ] || fail "not signed with a timestamp, or not found:
$unsigned"

# sign-windows.sh alone, on the unsigned program: each timestamping server
# (none; one that does not answer, as nothing listens on port 9 here) and
# what becomes of the signature.
unzip -q "$unsigned_zip" quorvel.exe -d "$work/unsigned"
for case in "|signed, no timestamp" "http://127.0.0.1:9|not signed"; do
    server=${case%%|*} expected=${case#*|}
    cp "$work/unsigned/quorvel.exe" "$work/program.exe"
    outcome="not signed"
    if QUORVEL_SIGNING_TIMESTAMP_URL=$server bash "$repo/scripts/sign-windows.sh" "$work/program.exe" 2>"$work/sign.log"; then
        verified "$work/program.exe" && grep -q '^Timestamp is not available' "$work/verify.log" \
            && outcome="signed, no timestamp" || outcome="signed, not as expected"
    else
        cmp -s "$work/program.exe" "$work/unsigned/quorvel.exe" || outcome="changed, though signing failed"
    fi
    [ "$outcome" = "$expected" ] || fail "with the timestamping server '$server': $outcome, expected $expected"
done

for file in "$work/unsigned/quorvel.exe" "$unsigned_installer"; do
    ! verified "$file" || fail "$(basename "$file") is signed without a certificate"
done

# The signed package is the unsigned one of the same build (the arguments)
# with signatures: in the zip and in what 7z unpacks from the installer,
# each program and DLL with its signature removed (osslsigncode
# remove-signature) is the unsigned one but for its PE checksum and the
# zeros that pad it for the signature (the uninstaller aside, which carries
# the plugins), and every other file is the same.
# bare_twin UNSIGNED SIGNED
bare_twin() {
    local bare=$work/bare.exe size checksum
    rm -f "$bare"  # osslsigncode writes no file that is there
    osslsigncode remove-signature -in "$2" -out "$bare" >/dev/null 2>&1 || return 1
    size=$(stat -c %s "$1")
    # The checksum is 88 bytes into the PE header, whose offset is at byte 60.
    checksum=$(($(od -An -tu4 -j60 -N4 "$1") + 88))
    cmp -s <(head -c "$checksum" "$1") <(head -c "$checksum" "$bare") &&
        cmp -s <(tail -c +$((checksum + 5)) "$1") <(head -c "$size" "$bare" | tail -c +$((checksum + 5))) &&
        [ -z "$(tail -c +$((size + 1)) "$bare" | tr -d '\0')" ]
}
# not_twins UNSIGNED-FOLDER SIGNED-FOLDER WHERE: each file that is not, one a line.
not_twins() {
    local file
    comm -3 <(cd "$1" && find . -type f | sort) <(cd "$2" && find . -type f | sort) | sed "s|^\s*|$3: only in one: |"
    (cd "$1" && find . -type f | sort) | while read -r file; do
        [ -f "$2/$file" ] || continue
        case $file in
            # It carries the NSIS plugins, signed in the one and not in the
            # other; its own signature is checked above.
            ./uninstall.exe) ;;
            *.exe | *.dll) bare_twin "$1/$file" "$2/$file" || echo "$3: ${file#./} is more than signed" ;;
            *) cmp -s "$1/$file" "$2/$file" || echo "$3: ${file#./} differs" ;;
        esac
    done
}
unzip -q "$unsigned_zip" -d "$work/unsigned-package/zip"
7z x -y -o"$work/unsigned-package/setup" "$unsigned_installer" >/dev/null
apart=$(not_twins "$work/unsigned-package/zip" "$work/signed/zip" zip
    not_twins "$work/unsigned-package/setup" "$work/signed/setup" installer)
[ -z "$apart" ] || fail "the signed package differs from the unsigned one by more than its signatures:
$apart"
echo "PASS: signed with a throwaway certificate and timestamped by a throwaway authority, every program and DLL of the zip ($shipped), the installer with all it carries (its NSIS plugins, the uninstaller) and all it installs verify with their timestamps, and differ from the unsigned package's by their signatures only; without a server signed without one, with one that does not answer not signed; without a certificate nothing is signed"
