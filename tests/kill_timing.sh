# Shared by the kill tests: when to kill a worker writing to "$DIR/wout".
# pause_before_kill PID ROUND SALT: every fourth round at once (at most 0.1 s),
# else once the worker has said "tied" (or died), then 0.02-0.62 s later; the
# times are drawn from the round and salt. Answers 1 when the worker never tied.
pause_before_kill() {
    if [ $(($2 % 4)) -eq 3 ]; then
        sleep "$(awk -v s="$2" -v k="$3" 'BEGIN { srand(s + k); printf "%.3f", rand() * 0.1 }')"
        return 0
    fi
    n=0
    until grep -q '^tied$' "$DIR/wout" 2>/dev/null || ! kill -0 "$1" 2>/dev/null || [ "$n" -ge 3000 ]; do
        sleep 0.02
        n=$((n + 1))
    done
    never=0
    grep -q '^tied$' "$DIR/wout" || never=1
    sleep "$(awk -v s="$2" -v k="$3" 'BEGIN { srand(s + k); printf "%.3f", 0.02 + rand() * 0.6 }')"
    return $never
}
