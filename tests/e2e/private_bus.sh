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

# services_without_notifications FOLDER: FOLDER holds every service of the machine that a bus
# may start on demand, but a notification daemon: a run that wants one starts it itself.
services_without_notifications() {
    mkdir -p "$1"
    local service
    for service in /usr/share/dbus-1/services/*.service; do
        [ -e "$service" ] || continue
        grep -qx 'Name=org.freedesktop.Notifications' "$service" || ln -s "$service" "$1/"
    done
}
