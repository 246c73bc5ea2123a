#!/usr/bin/env bash
# The package's life as a user meets it, run by install_package.sh inside a
# throwaway root (never on the machine itself):
#   1. With Qt's libraries, the entries' font and both firewalls removed
#      first, `apt-get install ./quorvel_*.deb` brings back what the program
#      needs: its Depends line is complete, and the Wayland platform plugin
#      comes with it as apt installs it by default (recommended).
#   2. In a network namespace of its own, the installed /usr/bin/quorvel
#      starts with the offscreen platform and holds UDP port 7080 (nothing can
#      ask an offscreen window to close, so SIGTERM ends it); under Xvfb, the
#      close request a window manager's close button sends ends it with exit
#      status 0.
#   3. `apt-get purge` removes every file and folder the package brought, also
#      with neither firewall installed.
#   4. With firewalld and ufw installed, both read the package's definitions
#      (UDP 7080), and neither is enabled by installing the package. Allowed
#      by the user (the service in a zone, in a rich rule and in a policy; the
#      profile in the ufw rules of a table, beside rules that only look like
#      the profile's), then `apt-get remove`: firewalld's configuration
#      checks clean and names the service nowhere; `apt-get purge`: it still
#      does, and of the table's rules exactly those made for the profile are
#      gone: plain and routed, IPv4 and IPv6, with or without a comment; a
#      rule on an interface named quorvel, one whose comment names it and
#      another profile's stay. An upgrade (the package installed over itself)
#      changes none of it. firewalld is not running here: its offline tool
#      does the work, and the package's scripts say nothing.
#   5. The same with firewalld running (with a system bus, in network and
#      process namespaces of their own): the README's command and a rule made
#      for the running firewall only are gone from both after `apt-get
#      remove`, and firewalld reloads. Before that, removed inside an image
#      root that shares this root's /run (as an image build's chroot does),
#      where firewall-cmd reaches this firewalld: its running and permanent
#      configurations stay as they were, the image's own configuration no
#      longer names the service, and one line says why.
#   6. Firewall tools that never answer, not even to SIGTERM (stand-ins that
#      sleep, as a firewall-cmd over a hung D-Bus): with firewall-cmd hung,
#      `apt-get remove` ends with status 0 within a minute, one line naming
#      firewall-cmd, and the offline tool has still taken the service out;
#      with firewall-cmd, firewall-offline-cmd and ufw hung, `apt-get purge`
#      ends with status 0 within a minute, one line for each, and none of
#      them is left running. The time taken is printed.
set -euo pipefail
deb=$1 closer=$2
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAIL: $1"; exit 1; }
step() { echo "-- ($SECONDS s) $1"; }

# This root is thrown away: no manual page index, no syncing to disk.
echo 'man-db man-db/auto-update boolean false' | debconf-set-selections
echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/quorvel-throwaway

# install_quorvel WHAT: apt-get install ./quorvel_*.deb; sets new_paths, the
# paths it brings that were not there yet, which purging must remove again.
install_quorvel() {
    step "apt-get install ./$(basename "$deb") $1"
    local path paths
    paths=$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||' | grep .)
    new_paths=()
    for path in $paths; do
        [ -e "$path" ] || new_paths+=("$path")
    done
    apt-get install -y -qq "$deb" >/tmp/install.log 2>&1 || { cat /tmp/install.log; fail "apt-get install"; }
}
# purge_quorvel WHAT: apt-get purge quorvel, which must leave none of new_paths.
purge_quorvel() {
    step "apt-get purge quorvel $1"
    apt-get purge -y -qq quorvel >/tmp/purge.log 2>&1 || { cat /tmp/purge.log; fail "apt-get purge"; }
    local path left=()
    for path in "${new_paths[@]}"; do
        [ -e "$path" ] && left+=("$path")
    done
    [ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
    echo "purged: none of the ${#new_paths[@]} new paths is left"
}

step "remove Qt's libraries, the font and the firewalls"
apt-get purge -y -qq libqt6core6 fonts-crosextra-carlito firewalld ufw >/dev/null 2>&1
for package in libqt6widgets6 qt6-wayland fonts-crosextra-carlito firewalld ufw; do
    ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || fail "could not remove $package"
done

install_quorvel "(no firewall installed)"
for needed in libqt6core6 libqt6gui6 libqt6widgets6 fonts-crosextra-carlito qt6-wayland; do
    dpkg-query -W -f='${Status}' "$needed" | grep -q 'ok installed' || fail "$needed was not installed with the package"
done
echo "installed with $(grep -c '^Unpacking' /tmp/install.log) packages unpacked, ${#new_paths[@]} new paths"

step "the installed program, in a network namespace of its own"
unshare --net bash -s "$closer" <<'RUN'
set -euo pipefail
closer=$1
fail() { echo "FAIL: $1"; for log in /tmp/*.log; do echo "--- $log"; cat "$log"; done; exit 1; }
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
ip link set lo up
wait_for_exit() {   # $1 pid, $2 seconds; sets status
    for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    status="still running"
    kill -0 "$1" 2>/dev/null && return
    status=0
    wait "$1" || status=$?
}
holds_port_7080() { awk 'NR > 1 && $2 ~ /:1BA8$/ { found = 1 } END { exit !found }' /proc/net/udp /proc/net/udp6; }

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp /usr/bin/quorvel >/tmp/offscreen.log 2>&1 &
app=$!
pids+=("$app")
for _ in $(seq 100); do holds_port_7080 && break; kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
holds_port_7080 || fail "offscreen: the program did not start listening on UDP port 7080"
kill -TERM "$app"
wait_for_exit "$app" 10
# 143: ended by the signal, not by a crash before it.
[ "$status" = 143 ] || [ "$status" = 0 ] || fail "offscreen: status $status after SIGTERM, expected 143 or 0"
echo "offscreen: started and held UDP port 7080"

Xvfb -displayfd 3 -screen 0 640x800x24 -nolisten tcp 3>/tmp/display >/tmp/xvfb.log 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s /tmp/display ] && break; sleep 0.1; done
[ -s /tmp/display ] || fail "Xvfb did not start"
DISPLAY=":$(cat /tmp/display)" XDG_RUNTIME_DIR=/tmp /usr/bin/quorvel >/tmp/app.log 2>&1 &
app=$!
pids+=("$app")
export DISPLAY=":$(cat /tmp/display)"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1) || fail "X11: no window"
"$closer" "$window"
wait_for_exit "$app" 10
[ "$status" = 0 ] || fail "X11: exit status $status after the close request, expected 0"
echo "X11: window shown, closed with exit status 0"
RUN

purge_quorvel "(no firewall installed)"

step "apt-get install firewalld ufw"
apt-get install -y -qq --no-install-recommends firewalld ufw >/tmp/firewalls.log 2>&1 \
    || { cat /tmp/firewalls.log; fail "could not install firewalld and ufw"; }

install_quorvel "(firewalld and ufw installed)"
step "the firewall definitions"
firewall-offline-cmd --info-service=quorvel >/tmp/firewalld.txt || fail "firewalld does not know the service quorvel"
grep -qx '  ports: 7080/udp' /tmp/firewalld.txt || { cat /tmp/firewalld.txt; fail "firewalld: not UDP port 7080"; }
! firewall-offline-cmd --list-services | grep -qw quorvel || fail "firewalld: the service is enabled by installing"
ufw app info quorvel >/tmp/ufw.txt || fail "ufw does not know the profile quorvel"
grep -qx '  7080/udp' /tmp/ufw.txt || { cat /tmp/ufw.txt; fail "ufw: not UDP port 7080"; }
! grep -rqs quorvel /etc/ufw/user.rules /etc/ufw/user6.rules || fail "ufw: a rule is added by installing"
echo "firewalld service and ufw profile: UDP 7080, not enabled"

# What a zone or policy of firewalld's configuration says about the service
# (--permanent, or the offline tool: the permanent configuration).
naming_quorvel() {
    { "$@" --list-all-zones; "$@" --list-all-policies; } | grep -w quorvel || true
}
# ufw's rules for the profile, or for its port, in both address families.
ufw_rules() { grep -E 'quorvel|7080' /etc/ufw/user.rules /etc/ufw/user6.rules || true; }
# The lines the package's maintainer scripts wrote into LOG.
script_lines() { grep -E '^quorvel (prerm|postrm): ' "$1" || true; }
firewalld_clean() {   # $1: after what
    firewall-offline-cmd --check-config >/tmp/check.txt 2>&1 \
        || { cat /tmp/check.txt; fail "firewalld's configuration is broken after $1"; }
    local left
    left=$(naming_quorvel firewall-offline-cmd)
    [ -z "$left" ] || { echo "$left"; fail "firewalld still names the service after $1"; }
}

step "allowed by the user: firewalld (not running) and ufw"
firewall-offline-cmd --zone=public --add-service=quorvel >/dev/null
firewall-offline-cmd --zone=home \
    --add-rich-rule='rule family=ipv4 source address=192.168.1.0/24 service name=quorvel accept' >/dev/null
firewall-offline-cmd --new-policy=lan-to-host >/dev/null
firewall-offline-cmd --policy=lan-to-host --add-ingress-zone=internal >/dev/null
firewall-offline-cmd --policy=lan-to-host --add-egress-zone=HOST >/dev/null
firewall-offline-cmd --policy=lan-to-host --add-service=quorvel >/dev/null
[ "$(naming_quorvel firewall-offline-cmd | wc -l)" = 3 ] || fail "firewalld: the service is not allowed three times"
# ufw rules, one a line as `ufw show added` prints them (each is also the
# command that added it): "go" for a rule made for the profile, which purging
# deletes, "stay" for a rule that only looks like one.
ufw_table="go ufw allow quorvel
go ufw deny out quorvel
go ufw allow from 192.168.1.0/24 to any app quorvel comment 'lan devices'
go ufw allow from 2001:db8::/32 to any app quorvel
go ufw allow from any app quorvel
go ufw reject in on quorvel log to any app quorvel
go ufw route allow in on eth0 out on eth1 to any app quorvel
go ufw route allow from 10.0.0.0/8 to any app quorvel comment 'routed quorvel'
stay ufw allow in on quorvel
stay ufw allow in on quorvel to any port 22
stay ufw route allow in on quorvel out on eth1
stay ufw allow 22/tcp comment 'quorvel admin'
stay ufw allow quorvel-lab
stay ufw allow from 192.168.1.0/24 to any app quorvel-lab comment 'not app quorvel but lab'"
sed 's/^\[quorvel\]$/[quorvel-lab]/; s/7080/7081/' /etc/ufw/applications.d/quorvel >/etc/ufw/applications.d/quorvel-lab
while read -r _ rule; do
    eval "$rule" >/dev/null || fail "ufw: could not add: $rule"
done <<<"$ufw_table"
[ "$(ufw show added | tail -n +2 | sort)" = "$(cut -d' ' -f2- <<<"$ufw_table" | sort)" ] \
    || { ufw show added; fail "ufw shows the table's rules otherwise"; }
for rules in user.rules user6.rules; do
    grep -q "dapp_quorvel'" /etc/ufw/$rules || fail "ufw: the profile's rules are not in $rules"
done
allowed="$(naming_quorvel firewall-offline-cmd)
$(ufw_rules)"
echo "firewalld: a zone, a zone's rich rule and a policy; ufw: the table's $(wc -l <<<"$ufw_table") rules, as it shows them"

step "installed over itself, as an upgrade is"
dpkg -i "$deb" >/tmp/upgrade.log 2>&1 || { cat /tmp/upgrade.log; fail "dpkg -i over the installed package"; }
[ "$(naming_quorvel firewall-offline-cmd)
$(ufw_rules)" = "$allowed" ] || fail "an upgrade changed the user's firewall settings"
echo "the firewall settings stay"

step "apt-get remove quorvel"
apt-get remove -y -qq quorvel >/tmp/remove.log 2>&1 || { cat /tmp/remove.log; fail "apt-get remove"; }
firewalld_clean "apt-get remove"
[ -z "$(script_lines /tmp/remove.log)" ] || { script_lines /tmp/remove.log; fail "apt-get remove: the package's scripts complained"; }
[ -n "$(ufw_rules)" ] || fail "ufw: the rules went on remove, while the profile stays"
echo "firewalld: configuration valid, the service named nowhere; ufw: the rules stay with the profile"

purge_quorvel "(firewalld and ufw installed)"
firewalld_clean "apt-get purge"
[ -z "$(script_lines /tmp/purge.log)" ] || { script_lines /tmp/purge.log; fail "apt-get purge: the package's scripts complained"; }
left=$(ufw show added | tail -n +2)
wrong=
while read -r verdict rule; do
    went=go
    grep -qxF -- "$rule" <<<"$left" && went=stay
    [ "$went" = "$verdict" ] || wrong+="  should $verdict, did not: $rule"$'\n'
done <<<"$ufw_table"
[ -z "$wrong" ] || { printf %s "$wrong"; fail "ufw: purge deleted other rules than the profile's"; }
! grep -q "app_quorvel'" /etc/ufw/user.rules /etc/ufw/user6.rules || fail "ufw: a rule for the profile is left in its files"
echo "firewalld: still valid; ufw: the table's $(grep -c ^go <<<"$ufw_table") rules for the profile gone, its $(grep -c ^stay <<<"$ufw_table") others kept"

step "firewalld running: allowed, then apt-get remove"
install_quorvel "(firewalld and ufw installed)" >/dev/null
# firewalld changes the network's filter: its own network namespace, a
# system bus of its own under this root's /run, and a process namespace that
# ends the daemons with the shell (with its own /proc, in which prerm finds
# the daemon by the process number the bus gives).
unshare --net --pid --fork --mount-proc bash -s <<'RUNNING'
set -euo pipefail
fail() { echo "FAIL: $1"; cat /tmp/firewalld.log; exit 1; }
naming_quorvel() {
    { "$@" --list-all-zones; "$@" --list-all-policies; } | grep -w quorvel || true
}
script_lines() { grep -E '^quorvel (prerm|postrm): ' "$1" || true; }
ip link set lo up
mkdir -p /run/dbus
dbus-daemon --system --nofork >/tmp/dbus.log 2>&1 &
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done
firewalld --nofork --nopid >/tmp/firewalld.log 2>&1 &
for _ in $(seq 100); do firewall-cmd --state >/dev/null 2>&1 && break; sleep 0.2; done
firewall-cmd --state >/dev/null 2>&1 || fail "firewalld did not start"
# The README's command, and a rule for the running firewall only.
{ firewall-cmd --reload && firewall-cmd --permanent --add-service=quorvel && firewall-cmd --reload; } >/dev/null
firewall-cmd --zone=home \
    --add-rich-rule='rule family=ipv4 source address=192.168.1.0/24 service name=quorvel accept' >/dev/null
[ "$(naming_quorvel firewall-cmd | wc -l)" = 2 ] || fail "firewalld: the service is not allowed twice while running"

# An image root that shares this root's /run, as the chroot of an image
# build shares the host's: an overlay of this root, with the package
# installed and its own firewalld configuration (a copy of this one's), whose
# firewall-cmd reaches this root's firewalld through the shared bus.
image=/tmp/image
mkdir $image /tmp/image-changes /tmp/image-scratch
mount -t overlay image -o lowerdir=/,upperdir=/tmp/image-changes,workdir=/tmp/image-scratch $image
mount -t proc proc $image/proc
mount --rbind /dev $image/dev
mount -t tmpfs tmp $image/tmp
mount --bind /run $image/run
chroot $image firewall-cmd --state >/dev/null 2>&1 || fail "the image's firewall-cmd does not reach the running firewalld"
running=$(naming_quorvel firewall-cmd) permanent=$(naming_quorvel firewall-cmd --permanent)
[ -n "$(naming_quorvel chroot $image firewall-offline-cmd)" ] || fail "the image's configuration does not name the service"
chroot $image apt-get remove -y -qq quorvel >/tmp/image.log 2>&1 || { cat /tmp/image.log; fail "apt-get remove in the image"; }
[ "$(naming_quorvel firewall-cmd)" = "$running" ] || fail "apt-get remove in the image changed the running firewalld"
[ "$(naming_quorvel firewall-cmd --permanent)" = "$permanent" ] \
    || fail "apt-get remove in the image changed the running firewalld's permanent configuration"
left=$(naming_quorvel chroot $image firewall-offline-cmd)
[ -z "$left" ] || { echo "$left"; fail "the image's own configuration still names the service"; }
chroot $image firewall-offline-cmd --check-config >/dev/null || fail "the image's configuration is broken"
said=$(script_lines /tmp/image.log)
[ "$(wc -l <<<"$said")" = 1 ] && [[ $said == "quorvel prerm: firewall-cmd reached a firewalld that is not this system's "* ]] \
    || { cat /tmp/image.log; fail "apt-get remove in the image: not one line about the firewalld it reached"; }
umount -R $image
echo "image sharing /run: the running firewalld left as it was, the image's configuration cleaned; said:"
echo "  $said"

apt-get remove -y -qq quorvel >/tmp/remove.log 2>&1 || { cat /tmp/remove.log; fail "apt-get remove"; }
[ -z "$(script_lines /tmp/remove.log)" ] || { script_lines /tmp/remove.log; fail "apt-get remove: the package's scripts complained"; }
named_nowhere() {   # CONFIGURATION, firewall-cmd's options for it
    local left
    left=$(naming_quorvel firewall-cmd "${@:2}")
    [ -z "$left" ] || { echo "$left"; fail "firewalld's $1 configuration still names the service"; }
}
named_nowhere running
named_nowhere permanent --permanent
firewall-cmd --check-config >/dev/null || fail "firewalld's configuration is broken after apt-get remove"
firewall-cmd --reload >/dev/null || fail "firewalld does not reload after apt-get remove"
echo "firewalld: the service named nowhere, running or permanent; it reloads"
RUNNING
purge_quorvel "(after firewalld ran)"
firewalld_clean "apt-get purge"

# hung_removal ACTION TOOL...: `apt-get ACTION quorvel` with each TOOL
# replaced by a stand-in that never answers, not even to SIGTERM; sets
# status, took (seconds) and said (the lines of the package's scripts). It
# runs in a process namespace whose /proc shows what is left running when
# apt-get has ended; apt-get itself is stopped after 120 s.
hung_removal() {
    local action=$1 started=$SECONDS
    shift
    status=0
    unshare --mount --pid --fork --mount-proc bash -s "$action" "$@" >/tmp/hung.log 2>&1 <<'HUNG' || status=$?
set -euo pipefail
action=$1
shift
# ufw's own trigger (`ufw app update all`, run by ufw's package when a
# profile comes or goes) is ufw's, not the package's: the real ufw answers it.
cp /usr/sbin/ufw /tmp/ufw.real
for tool in "$@"; do
    {
        echo '#!/bin/sh'
        [ "$tool" != ufw ] || echo '[ "$1" = app ] && exec /tmp/ufw.real "$@"'
        echo 'trap "" TERM'
        echo 'exec sleep 3600'
    } >"/tmp/hung-$tool"
    chmod 755 "/tmp/hung-$tool"
    mount --bind "/tmp/hung-$tool" "$(command -v "$tool")"
done
status=0
timeout -k 5 120 apt-get "$action" -y -qq quorvel || status=$?
if pgrep -a sleep; then echo "left running"; exit 99; fi
exit $status
HUNG
    took=$((SECONDS - started))
    said=$(script_lines /tmp/hung.log)
}
# hung_checks WHAT TOOL...: hung_removal's outcome, with TOOL... hung: status
# 0 within a minute, and one line naming each of them.
hung_checks() {
    local what=$1 tool
    shift
    [ "$status" != 99 ] || { cat /tmp/hung.log; fail "$what: a hung tool was left running"; }
    [ "$status" = 0 ] || { cat /tmp/hung.log; fail "$what: status $status after $took s"; }
    [ "$took" -lt 60 ] || { cat /tmp/hung.log; fail "$what took $took s"; }
    [ "$(wc -l <<<"$said")" = $# ] || { cat /tmp/hung.log; fail "$what: not one line for each of $*"; }
    for tool in "$@"; do
        grep -q "^quorvel [a-z]*: $tool did not answer within " <<<"$said" \
            || { cat /tmp/hung.log; fail "$what: no line saying that $tool did not answer"; }
    done
    echo "$what with $* never answering: status 0 after $took s (at most 60); said:"
    echo "  ${said//$'\n'/$'\n'  }"
}

step "firewall-cmd never answers: apt-get remove"
install_quorvel "(firewalld and ufw installed)" >/dev/null
firewall-offline-cmd --zone=public --add-service=quorvel >/dev/null
hung_removal remove firewall-cmd
hung_checks "apt-get remove" firewall-cmd
firewalld_clean "apt-get remove with firewall-cmd hung"
purge_quorvel "(after the hung firewall-cmd)"

step "no firewall tool answers: apt-get purge"
install_quorvel "(firewalld and ufw installed)" >/dev/null
firewall-offline-cmd --zone=public --add-service=quorvel >/dev/null
ufw allow quorvel >/dev/null
hung_removal purge firewall-cmd firewall-offline-cmd ufw
hung_checks "apt-get purge" firewall-cmd firewall-offline-cmd ufw
step "done"
