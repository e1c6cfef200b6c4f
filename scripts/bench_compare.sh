#!/usr/bin/env bash
# Side-by-side measures against what an administrator would compare velta
# with, in one run on the same generated files, ending with a table of
# ratios. Usage: bench_compare.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build directory}
runs=${2:-7}
work=$(mktemp -d "${TMPDIR:-/tmp}/velta-compare-XXXXXX")
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export LANG=ja_JP.UTF-8

# Median wall times in ms of commands run in turns, $runs rounds, each run
# after a preparation that is not timed: a machine whose speed drifts
# during the measure weighs on every command alike. Prints one median per
# command, in their order.
medians_ms() {
  local prepare=$1
  shift
  local -a times
  local round c start end
  for ((round = 0; round < runs; round++)); do
    for ((c = 1; c <= $#; c++)); do
      eval "$prepare"
      start=$EPOCHREALTIME
      eval "${!c}" >/dev/null
      end=$EPOCHREALTIME
      times[c]+="$(awk -v s="$start" -v e="$end" 'BEGIN {print (e - s) * 1000}') "
    done
  done
  for ((c = 1; c <= $#; c++)); do
    printf '%s\n' ${times[c]} | sort -g |
      awk '{a[NR] = $1} END {printf "%.1f ", a[int((NR + 1) / 2)]}'
  done
  echo
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# Lists: 100,000 realistic lines shuffled, and sorted with one line added.
"$build/bench/make_list_file" 100000 "$work/shuffled.lst"
cp "$work/shuffled.lst" "$work/sorted1.lst"
"$build/tools/veltactl" sort "$work/sorted1.lst"
printf '3,5,\x8e\x52\x93\x63\x8f\x6f\x92\xa3\r\n' >>"$work/sorted1.lst"
gnu="LC_ALL=C sort -t, -k1,1n -k2,2n -o '$work/w.lst' '$work/w.lst'"
velta="'$build/tools/veltactl' sort '$work/w.lst'"
declare -A ms
for input in shuffled sorted1; do
  read -r ms[velta_$input] ms[gnu_$input] < <(
    medians_ms "cp '$work/$input.lst' '$work/w.lst'" "$velta" "$gnu")
done

# Publishing 10,000 lines to 100 clients against a bare poll-loop fan-out.
bench_ms() {  # program filter
  "$build/bench/$1" --benchmark_filter="$2" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"?,/ {printf "%.1f", $3}'
}
ms[publish]=$(bench_ms server_bench 'BM_NoticeToLastPeer/100/10000/')
ms[fanout]=$(bench_ms fanout_bench 'BM_BareFanOut/100/10000/')

# Cold start to first paint against an empty QMainWindow, and memory.
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/c10k" "$work/c100k"
"$build/bench/make_list_file" 10000 "$work/c10k/velta.lst"
cp "$work/shuffled.lst" "$work/c100k/velta.lst"
for f in c10k c100k; do : >"$work/$f/user.dat"; : >"$work/$f/addr.dat"; done
read -r ms[empty] ms[plain] ms[label] ms[start_10k] ms[start_100k] < <(
  medians_ms : "'$build/bench/first_paint' empty 2>/dev/null" \
    "'$build/bench/plain_window' 2>/dev/null" \
    "'$build/bench/first_paint' label 2>/dev/null" \
    "'$build/bench/first_paint' velta '$work/c10k' 2>/dev/null" \
    "'$build/bench/first_paint' velta '$work/c100k' 2>/dev/null")
# The client's "反映" (one entry into the views, with the redraw) and the
# month overview's "次の月へ", at 100,000 lines.
ms[append_100k]=$(bench_ms shared_list_bench 'BM_AppendEntryToViews/100000$')
ms[next_month_100k]=$(bench_ms modify_overview_bench \
  'BM_OverviewNextMonth/100000$')
mem_empty=$("$build/bench/first_paint" empty 2>/dev/null |
  awk '/VmHWM/ {print int($2 / 1024)}')
mem_100k=$("$build/bench/first_paint" velta "$work/c100k" 2>/dev/null |
  awk '/VmHWM/ {print int($2 / 1024)}')

# The same cold starts on an X display, as members see them: a private
# Xvfb, when there is one. Connecting to the display and showing the
# window there cost the empty window and the client alike.
x_rows=
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
fi
if [[ -s $work/display ]]; then
  read -r ms[x_empty] ms[x_10k] ms[x_100k] < <(
    export DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb
    medians_ms : "'$build/bench/first_paint' empty 2>/dev/null" \
      "'$build/bench/first_paint' velta '$work/c10k' 2>/dev/null" \
      "'$build/bench/first_paint' velta '$work/c100k' 2>/dev/null")
  x_rows="| (on an X display, Xvfb) cold start 10k | ${ms[x_10k]} ms | empty QMainWindow ${ms[x_empty]} ms | $(ratio "${ms[x_10k]}" "${ms[x_empty]}") |
| (on an X display, Xvfb) cold start 100k | ${ms[x_100k]} ms | empty QMainWindow ${ms[x_empty]} ms | $(ratio "${ms[x_100k]}" "${ms[x_empty]}") |"
fi

echo
echo "| Measure (median of $runs) | velta | Reference | Ratio |"
echo "|---|---|---|---|"
echo "| sort 100k, shuffled | ${ms[velta_shuffled]} ms | GNU sort ${ms[gnu_shuffled]} ms | $(ratio "${ms[velta_shuffled]}" "${ms[gnu_shuffled]}") |"
echo "| sort 100k, sorted + 1 line | ${ms[velta_sorted1]} ms | GNU sort ${ms[gnu_sorted1]} ms | $(ratio "${ms[velta_sorted1]}" "${ms[gnu_sorted1]}") |"
echo "| publish 10k lines to 100 clients | ${ms[publish]} ms | bare fan-out ${ms[fanout]} ms | $(ratio "${ms[publish]}" "${ms[fanout]}") |"
echo "| cold start to first paint, 10k | ${ms[start_10k]} ms | empty QMainWindow ${ms[empty]} ms | $(ratio "${ms[start_10k]}" "${ms[empty]}") |"
echo "| cold start to first paint, 100k | ${ms[start_100k]} ms | empty QMainWindow ${ms[empty]} ms | $(ratio "${ms[start_100k]}" "${ms[empty]}") |"
echo "| (the empty window in a program linking only Qt Widgets) | ${ms[plain]} ms | empty QMainWindow ${ms[empty]} ms | $(ratio "${ms[plain]}" "${ms[empty]}") |"
echo "| (floor: the empty window with one Japanese label) | ${ms[label]} ms | empty QMainWindow ${ms[empty]} ms | $(ratio "${ms[label]}" "${ms[empty]}") |"
[[ -n $x_rows ]] && echo "$x_rows"
echo "| peak memory at first paint, 100k | ${mem_100k} MB | empty QMainWindow ${mem_empty} MB | $(ratio "$mem_100k" "$mem_empty") |"
echo "| 反映 of one entry, 100k | ${ms[append_100k]} ms | goal 5 ms | $(ratio "${ms[append_100k]}" 5) |"
echo "| month overview 次の月へ, 100k | ${ms[next_month_100k]} ms | goal 5 ms | $(ratio "${ms[next_month_100k]}" 5) |"
