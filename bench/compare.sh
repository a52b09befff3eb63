# Side-by-side timing for the benchmark scripts (sourced, not run).
#
#   compare RUNS ARRAY_A ARRAY_B
#     runs the commands held in the two arrays in turn (A B A B ...), RUNS times each after
#     one run of each that is not counted, each under /usr/bin/time with its output thrown
#     away, and sets
#       A_WALL, B_WALL    "median min max" of the elapsed seconds
#       A_CPU, B_CPU      "median min max" of user + system seconds
#       A_MEM, B_MEM      the largest peak resident size of the runs, in kB
#       RATIO, CPU_RATIO  "median min max" of A/B, pair by pair (the elapsed time, the CPU
#                         time), so that a drift of the machine's speed cancels out
#   print_compare LABEL_A LABEL_B
#     prints the figures of the last compare, one line per command and one for the ratio.
#
# A command that is a shell function must be exported (export -f) and given as
# (bash -c 'name "$@"' name ARGS...).

# Elapsed seconds, CPU seconds and peak kB of one run: "WALL CPU KB".
compare_once() {
  /usr/bin/time -f "%e %U %S %M" -o "$compare_file" "$@" >/dev/null
  local e u s m
  read -r e u s m < "$compare_file"
  echo "$e $(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }') $m"
}

# "median min max" of the numbers on standard input, one a line.
compare_stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'
}

compare() {
  local runs=$1
  local -n cmd_a=$2 cmd_b=$3
  local aw=() ac=() bw=() bc=() rw=() rc=() w c m
  A_MEM=0 B_MEM=0
  compare_file="$(mktemp)"
  compare_once "${cmd_a[@]}" >/dev/null
  compare_once "${cmd_b[@]}" >/dev/null
  for ((k = 0; k < runs; ++k)); do
    read -r w c m < <(compare_once "${cmd_a[@]}")
    aw+=("$w") ac+=("$c")
    ((m > A_MEM)) && A_MEM=$m
    read -r w c m < <(compare_once "${cmd_b[@]}")
    bw+=("$w") bc+=("$c")
    ((m > B_MEM)) && B_MEM=$m
    rw+=("$(awk -v a="${aw[k]}" -v b="$w" 'BEGIN { printf "%.4f", (b > 0) ? a / b : 0 }')")
    rc+=("$(awk -v a="${ac[k]}" -v b="$c" 'BEGIN { printf "%.4f", (b > 0) ? a / b : 0 }')")
  done
  rm -f "$compare_file"
  A_WALL=$(printf '%s\n' "${aw[@]}" | compare_stats)
  A_CPU=$(printf '%s\n' "${ac[@]}" | compare_stats)
  B_WALL=$(printf '%s\n' "${bw[@]}" | compare_stats)
  B_CPU=$(printf '%s\n' "${bc[@]}" | compare_stats)
  RATIO=$(printf '%s\n' "${rw[@]}" | compare_stats)
  CPU_RATIO=$(printf '%s\n' "${rc[@]}" | compare_stats)
}

print_compare() {
  local w1 w2 w3 c1
  read -r w1 w2 w3 <<< "$A_WALL"
  read -r c1 _ <<< "$A_CPU"
  printf '  %-34s %6.2f s (%.2f-%.2f)   cpu %6.2f s   peak %6d kB\n' "$1" "$w1" "$w2" "$w3" "$c1" "$A_MEM"
  read -r w1 w2 w3 <<< "$B_WALL"
  read -r c1 _ <<< "$B_CPU"
  printf '  %-34s %6.2f s (%.2f-%.2f)   cpu %6.2f s   peak %6d kB\n' "$2" "$w1" "$w2" "$w3" "$c1" "$B_MEM"
  read -r w1 w2 w3 <<< "$RATIO"
  read -r c1 _ <<< "$CPU_RATIO"
  printf '  %-34s %6.2f   (%.2f-%.2f)   cpu %6.2f\n' "ratio (median of the pairs)" "$w1" "$w2" "$w3" "$c1"
}
