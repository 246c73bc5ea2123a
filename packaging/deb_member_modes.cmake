# Run by cpack once the .deb is written (CPACK_POST_BUILD_SCRIPTS).
# CPack writes the package's three members (debian-binary, control.tar.gz,
# data.tar.gz) as files first and copies each file's owner and mode into its
# ar header: a builder's umask 002 would say rw-rw-r--, a user's build its
# uid. Each header gets what dpkg-deb writes: owner 0, group 0, mode 100644.
# An ar header is 60 bytes of text: name, time, owner (at 28, 6 bytes),
# group (34, 6), mode (40, 8, octal), size (48, 10); a member's data is
# padded to an even length.
set(normalise [[
my $name = $ARGV[0];
open(my $deb, '+<:raw', $name) or die "$name: $!\n";
my ($magic, $header);
read($deb, $magic, 8) == 8 && $magic eq "!<arch>\n" or die "$name: not an ar archive\n";
my $at = 8;
while (read($deb, $header, 60) == 60) {
    seek($deb, $at + 28, 0);
    print $deb sprintf('%-6s%-6s%-8s', 0, 0, 100644);
    my $size = substr($header, 48, 10) + 0;
    $at += 60 + $size + $size % 2;
    seek($deb, $at, 0);
}
close($deb) or die "$name: $!\n";
]])
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND perl -e "${normalise}" ${package} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
