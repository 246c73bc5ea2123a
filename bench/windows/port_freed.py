"""port_freed.py PID PORT COMMAND [ARGUMENT]...

Runs COMMAND (a close request to a window) and prints two times in
milliseconds, counted from just before it: when UDP PORT could be bound
again on both wildcard addresses (0.0.0.0 and [::], IPv6 only), the test a
program starting then meets; and when process PID had ended (gone, or a
zombie its parent has not waited for yet). Looks every millisecond; gives up
after 30 s and prints what it has not seen as "none". Fails when the port
could be bound before the request, or the command failed.
"""
import os
import socket
import subprocess
import sys
import time

LOOK_EVERY = 0.001  # s
GIVE_UP = 30.0  # s


def bindable(port):
    """Whether both wildcard addresses take a bind to `port` now."""
    for family, address in ((socket.AF_INET, "0.0.0.0"), (socket.AF_INET6, "::")):
        with socket.socket(family, socket.SOCK_DGRAM) as probe:
            if family == socket.AF_INET6:
                probe.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            try:
                probe.bind((address, port))
            except OSError:  # held by another socket: that is the answer
                return False
    return True


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            # The state follows the command's name in brackets, which may hold spaces.
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):  # gone, and waited for (also while being read)
        return True


def main():
    pid, port, command = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    if bindable(port):
        sys.exit(f"port_freed: port {port} was free before the close request")
    asked = time.monotonic()
    subprocess.run(command, check=True)
    freed = gone = None
    while (freed is None or gone is None) and time.monotonic() - asked < GIVE_UP:
        now = time.monotonic()
        if freed is None and bindable(port):
            freed = now
        if gone is None and ended(pid):
            gone = now
        time.sleep(LOOK_EVERY)

    def since_asked(moment):
        return "none" if moment is None else f"{(moment - asked) * 1000:.1f}"

    print(since_asked(freed), since_asked(gone))


if __name__ == "__main__":
    main()
