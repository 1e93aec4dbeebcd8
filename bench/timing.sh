# What the whole-run benchmark scripts share; sourced.

microseconds() { # COMMAND...: the wall time of one run
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

median() { # MICROSECONDS...: the median, in milliseconds
    printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p" | awk '{printf "%.1f", $1 / 1000}'
}
