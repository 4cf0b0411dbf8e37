# A print spooler of our own for the tests and benchmarks that print through a real one: a
# CUPS scheduler with its own configuration, spool folder and socket under a folder of the
# caller's, so a system scheduler (if any) is neither used nor disturbed. Sourced; starting
# a scheduler needs root.
#
#   cupsd_prepare DIR              the scheduler's folders and configuration in DIR/srv
#   cupsd_backend NAME <SCRIPT     a printer backend of our own, its script on stdin; the
#                                  scheduler then finds the system's programs beside it
#   CUPSD_MAX_JOBS=N               the spooler's bound on active jobs (default: its own)
#   cupsd_start                    starts it and exports CUPS_SERVER; false, with the
#                                  reason in cupsd_why, when it did not start
#   cupsd_stop                     stops it (call it from the caller's EXIT trap)
#   cupsd_missing [PROGRAM...]     why no scheduler can be started here ("" when it can)
#
# cupsd_srv is the scheduler's folder (its spool in $cupsd_srv/spool, logs in .../log).

cupsd_srv=
cupsd_pid=
cupsd_why=
cupsd_bin=/usr/lib/cups

cupsd_missing() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "starting a CUPS scheduler needs root"
    elif [ ! -x /usr/sbin/cupsd ]; then
        echo "cupsd is not installed (package cups)"
    elif ! command -v lpadmin >/dev/null; then
        echo "lpadmin is not installed"
    else
        local p
        for p in "$@"; do
            command -v "$p" >/dev/null || { echo "$p is not installed"; return; }
        done
    fi
}

cupsd_prepare() { # dir
    cupsd_srv=$1/srv
    cupsd_bin=/usr/lib/cups
    mkdir -p "$cupsd_srv/etc/ppd" "$cupsd_srv/state" "$cupsd_srv/cache" "$cupsd_srv/spool/tmp" \
        "$cupsd_srv/log"
    chmod 755 "$1" "$cupsd_srv"
}

cupsd_backend() { # name (the script on stdin)
    if [ "$cupsd_bin" = /usr/lib/cups ]; then
        cupsd_bin=$cupsd_srv/bin
        mkdir -p "$cupsd_bin/backend"
        chmod 755 "$cupsd_bin" "$cupsd_bin/backend"
        local d
        for d in /usr/lib/cups/*; do
            [ "$(basename "$d")" = backend ] || ln -s "$d" "$cupsd_bin/"
        done
        for d in /usr/lib/cups/backend/*; do
            ln -s "$d" "$cupsd_bin/backend/"
        done
    fi
    cat >"$cupsd_bin/backend/$1"
    # A backend that others may write is not run.
    chmod 700 "$cupsd_bin/backend/$1"
}

cupsd_start() {
    local s=$cupsd_srv
    cat >"$s/etc/cups-files.conf" <<EOF2
ServerRoot $s/etc
StateDir $s/state
CacheDir $s/cache
RequestRoot $s/spool
TempDir $s/spool/tmp
ServerBin $cupsd_bin
DataDir /usr/share/cups
AccessLog $s/log/access_log
ErrorLog $s/log/error_log
PageLog $s/log/page_log
SystemGroup root
EOF2
    {
        echo "Listen $s/cups.sock"
        echo "LogLevel warn"
        echo "Browsing Off"
        [ -n "${CUPSD_MAX_JOBS:-}" ] && echo "MaxJobs $CUPSD_MAX_JOBS"
        cat <<EOF2
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF2
    } >"$s/etc/cupsd.conf"
    chmod 644 "$s/etc/cupsd.conf" "$s/etc/cups-files.conf"
    export CUPS_SERVER=$s/cups.sock
    /usr/sbin/cupsd -f -c "$s/etc/cupsd.conf" -s "$s/etc/cups-files.conf" 2>"$s/log/start" &
    cupsd_pid=$!
    local _
    for _ in $(seq 50); do
        lpstat -r >/dev/null 2>&1 && break
        kill -0 "$cupsd_pid" 2>/dev/null || break
        sleep 0.2
    done
    lpstat -r >/dev/null 2>&1 && return 0
    cupsd_why="cupsd did not start: $(head -c 300 "$s/log/start" "$s/log/error_log" 2>/dev/null | tr '\n' ' ')"
    return 1
}

cupsd_stop() {
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null
        wait "$cupsd_pid" 2>/dev/null
        cupsd_pid=
    fi
}
