#!/bin/sh
# The program as a service of the manager stand-in: installed (the command
# line kept with the run switch in place), run as the manager would start it,
# driven by control requests through the root's ServiceNotification callback
# under a ⎕DQ that waits for them
# (its SetServiceState reported where the manager keeps the status), stopped
# and removed. A workspace that binds its callback only in ⎕LX sees the start
# notice reported as not registered: the notice comes before ⎕LX.
# Usage: service_run.sh path/to/tavrel
set -u
BIN=$1
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
export TAVREL_SERVICES_DIR="$DIR/svc" HOME="$DIR" XDG_CONFIG_HOME="$DIR/cfg"
fails=0
fail() { echo "FAIL: $*"; fails=1; }
# waits (bounded) until the file holds the text
await() {
    n=0
    until grep -q -- "$2" "$1" 2>/dev/null; do
        sleep 0.05
        n=$((n + 1))
        [ "$n" -gt 1200 ] && { fail "no '$2' in $1: $(cat "$1" 2>/dev/null)"; return 1; }
    done
}
control() { timeout 20 sh -c "echo $2 > '$TAVREL_SERVICES_DIR/$1.control'" || fail "control $2 to $1 not taken"; }

# the callback logs each notice and answers pause, continue and stop
cat >"$DIR/make" <<APL
∇svc msg;code
 code←3⊃msg
 log,←(⍕code,4⊃msg),⎕UCS 10
 _←(⊂log)⎕NPUT'$DIR/log' 1
 :Select code
 :Case 2 ⋄ _←2 ⎕NQ'.' 'SetServiceState' (48 7)
 :Case 3 ⋄ _←2 ⎕NQ'.' 'SetServiceState' (48 4)
 :Case 1 ⋄ _←2 ⎕NQ'.' 'SetServiceState' (48 1) ⋄ ⎕OFF
 :EndSelect
∇
∇main
 ⎕DQ'.'
∇
log←''
'.'⎕WS'Event' 'ServiceNotification' 'svc'
⎕LX←'main'
)WSID $DIR/svcws
)SAVE
'.'⎕WS'Event' 'ServiceNotification' 0
⎕LX←'''.''⎕WS''Event'' ''ServiceNotification'' ''svc'' ⋄ main'
)WSID $DIR/lxws
)SAVE
APL
"$BIN" -script <"$DIR/make" >/dev/null 2>&1
: >"$DIR/log"

out=$("$BIN" APL_ServiceInstall=tsvc EXTRA=1 2>&1) || fail "install ended with $?: $out"
echo "$out" | grep -q "Service tsvc successfully installed" || fail "install said: $out"
S="$TAVREL_SERVICES_DIR/tsvc.service"
grep -q "^ImagePath=\".*\" *    APL_ServiceRun=tsvc EXTRA=1 RunAsService=1$" "$S" || fail "installed: $(cat "$S")"
grep -q "^Start=2$" "$S" || fail "start type: $(cat "$S")"
out=$("$BIN" APL_ServiceInstall=tsvc 2>&1) && fail "a second install succeeded"
echo "$out" | grep -q "Service tsvc installation failed: (CreateService failed, error code = 1073)" || fail "second install said: $out"

# run as the manager starts it, on a script that loads the workspace
line=$(sed -n 's/^ImagePath=//p' "$S")
echo ")LOAD $DIR/svcws" >"$DIR/in"
eval "$line" <"$DIR/in" >"$DIR/out" 2>&1 &
pid=$!
ST="$TAVREL_SERVICES_DIR/tsvc.status"
await "$DIR/log" "^¯1 48 4 7 0 0 0 0"
await "$ST" "^48 4 7 0 0 0 0$"
control tsvc 2
await "$DIR/log" "^2 48 6 7 0 0 0 0"
await "$ST" "^48 7 7 0 0 0 0$"
control tsvc 3
await "$DIR/log" "^3 48 5 7 0 0 0 0"
await "$ST" "^48 4 7 0 0 0 0$"
control tsvc 1
await "$DIR/log" "^1 48 3 7 0 0 0 0"
n=0
while kill -0 "$pid" 2>/dev/null; do
    sleep 0.05
    n=$((n + 1))
    [ "$n" -gt 1200 ] && { fail "the service did not end"; kill "$pid"; break; }
done
wait "$pid" 2>/dev/null
grep -q "^48 1 7 0 0 0 0$" "$ST" || fail "stopped status: $(cat "$ST")"
# the manager's thread may still report while the process ends after ⎕OFF
grep -q "!Fault" "$DIR/out" && fail "the service faulted as it ended: $(cat "$DIR/out")"
[ -e "$TAVREL_SERVICES_DIR/tsvc.control" ] && fail "the control pipe stayed"

# a callback bound only by ⎕LX misses the start notice, which is reported
out=$("$BIN" APL_ServiceInstall=tlate 2>&1) || fail "install of tlate: $out"
: >"$DIR/log"
echo ")LOAD $DIR/lxws" >"$DIR/in2"
"$BIN" APL_ServiceRun=tlate <"$DIR/in2" >"$DIR/out2" 2>&1 &
pid=$!
await "$TAVREL_SERVICES_DIR/tlate.status" "^48 4 7 0 0 0 0$"
await "$DIR/out2" "Service tlate failed to respond service notification: callback function not registered"
control tlate 1
await "$DIR/log" "^1 48 3 7 0 0 0 0"
wait "$pid" 2>/dev/null
grep -q "^¯1" "$DIR/log" && fail "the start notice reached a callback bound after it"

# removal
out=$("$BIN" APL_ServiceUninstall=tsvc 2>&1) || fail "uninstall: $out"
echo "$out" | grep -q "Service tsvc successfully removed" || fail "uninstall said: $out"
[ -e "$S" ] && fail "the service stayed installed"
out=$("$BIN" APL_ServiceUninstall=tsvc 2>&1) && fail "a second uninstall succeeded"
echo "$out" | grep -q "Service tsvc removal failed: (OpenService failed, error code = 1060)" || fail "second uninstall said: $out"

[ "$fails" -eq 0 ] && echo "installed, ran, paused, went on, stopped and removed"
[ "$fails" -eq 0 ]
