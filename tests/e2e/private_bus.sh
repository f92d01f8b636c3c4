# shellcheck shell=bash
# The configuration of a test's own session bus daemon, sourced by the test script:
#   private_bus_config FILE LISTEN [SERVICE_FOLDER]
# writes FILE for a bus listening at LISTEN (a D-Bus address, e.g. "unix:tmpdir=/tmp"). The
# bus starts on demand only the services of SERVICE_FOLDER; without one, only what the test
# starts itself answers on it.
private_bus_config() {
    local services=""
    if [ -n "${3:-}" ]; then
        services="  <servicedir>$3</servicedir>"
    fi
    cat >"$1" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>$2</listen>
  <auth>EXTERNAL</auth>
$services
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}
