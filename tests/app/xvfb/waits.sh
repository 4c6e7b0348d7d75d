# What the scripts on a virtual display wait for, each time on what the program shows and never
# for a fixed time, and each within an outer limit in seconds, so that a program that never shows
# it fails its script instead of holding it: a window, a file, the program at rest, its end.
# Sourced by the scripts; PROGRAM_PID is the program's process id.

# A tenth of a second's pause that starts no process: a read that times out on a pipe nobody
# writes to. The waits look ten times a second for as long as the program takes, and a `sleep`
# (and an `awk` for the program's state) started at each look were most of a script's processor
# time.
exec {pause_fd}<> <(:)
pause() {
    read -r -t "${1:-0.1}" -u "$pause_fd" _ || true
}

# wait_until LIMIT COMMAND...: true once COMMAND succeeds, false when LIMIT seconds pass first.
wait_until() {
    local limit="$1"
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        pause
    done
}

# The id of the first visible window whose name matches, once there is one; empty after LIMIT
# seconds.
wait_window() {
    timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2> /dev/null | head -1
}

no_window() {
    [[ -z "$(xdotool search --onlyvisible --name "$1" 2> /dev/null)" ]]
}

# The program waits for input: its main thread sleeps in the event loop's wait (a poll of more
# than one descriptor: the loop's own wake-up among them) and has used no processor time for
# three looks in a row. A thread that sleeps on anything else (a reply of the window system, a
# lock, a file) is still running a command, however long the reply takes on a loaded machine.
# Keys it is sent while a command runs are dropped with the Escape poll, so a line is typed only
# when the program is at rest.
program_at_rest() {
    local limit="$1" end=$((SECONDS + $1)) last="" quiet=0 state ticks call fds stat fields
    local task="/proc/$PROGRAM_PID/task/$PROGRAM_PID"
    while ((SECONDS < end)); do
        # The thread's state and its user and system ticks, after its name (which may hold
        # spaces and parentheses).
        { read -r stat < "$task/stat"; } 2> /dev/null || return 1
        read -r -a fields <<< "${stat##*) }"
        state="${fields[0]}" ticks=$((fields[11] + fields[12]))
        # The call it sleeps in: poll (7) or ppoll (271), and the number of descriptors;
        # "running" while it runs. Where the system keeps the call to itself, the sleep alone.
        call=7 fds=2
        if [[ -r "$task/syscall" ]]; then
            read -r call _ fds _ 2> /dev/null < "$task/syscall" || { call=7 fds=2; }
            [[ $fds == 0x* ]] || fds=0
        fi
        if [[ $state == S && $ticks == "$last" && ($call == 7 || $call == 271) ]] &&
            ((fds > 1)); then
            ((++quiet >= 3)) && return 0
        else
            quiet=0
        fi
        last="$ticks"
        pause
    done
    return 1
}

# The program's exit status once it has ended; 124 when it is still running after LIMIT seconds.
program_status() {
    timeout "$1" tail --pid="$PROGRAM_PID" -f /dev/null 2> /dev/null || return 124
    wait "$PROGRAM_PID"
}

# The start-up picture goes with a key, as a user sends it away, and the program is then at rest:
# a click or key sent while the picture shows would go no further.
past_start_picture() {
    xdotool key shift
    wait_until "$1" no_window '^tavolt$' && program_at_rest "$1"
}

# The X server has named its display: the number is written whole once its line has ended;
# a server that ended writes none.
display_written() {
    (($(wc -l < "$work/display") > 0)) || ! kill -0 "$server" 2> /dev/null
}
# start_x_server WIDTHxHEIGHT: an X server on a free display of that size, its process id in
# `server`, DISPLAY naming it; false, with the server's log, when it cannot start. Uses the
# folder `work`.
# The server picks the display itself and names it once it takes clients, so that scripts
# starting side by side never take the same one. It does not start over when its last client
# leaves: the searches for a window come and go before the window manager and the program have
# connected, and a server starting over drops a client connecting meanwhile ("could not connect
# to display"). The display named answers, at its size, before anything is started on it.
start_x_server() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    server=$!
    exec 3>&-
    wait_until 120 display_written
    if ! grep -qx '[0-9][0-9]*' "$work/display" || ! kill -0 "$server" 2> /dev/null ||
        [[ "$(DISPLAY=":$(head -1 "$work/display")" xdotool getdisplaygeometry 2> /dev/null)" != \
            "${1/x/ }" ]]; then
        echo "skipped: Xvfb could not start"
        cat "$work/xvfb.log"
        return 1
    fi
    export DISPLAY=":$(head -1 "$work/display")"
}
