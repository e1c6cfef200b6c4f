#!/usr/bin/env bash
# Demonstration on this machine: a shared folder with a month of entries for
# ten members, the server veltsrv (headless) and the client velta set up for
# it. The server stops when the client ends.
#
#   scripts/demo.sh <build-dir>
#
# The shared folder is demo/shared at the top of the source tree; it is
# created when missing and kept (with every change made in it) when present.
# Delete demo/ to start afresh. The server listens on port 7010 (701 needs
# root; VELTA_DEMO_PORT chooses another), on every local address, and serves
# the web pages on port 8701 (VELTA_DEMO_HTTP_PORT).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -ne 1 ]]; then
  echo "使い方: scripts/demo.sh <ビルドフォルダ>  (例: scripts/demo.sh build/release)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
server_bin="$build/server/veltsrv"
client_bin="$build/client/velta"
if [[ ! -x "$server_bin" ]]; then
  echo "demo: $server_bin がありません。先にビルドしてください。" >&2
  exit 1
fi

demo="$top/demo"
shared="$demo/shared"

# One line per argument, written as CP932 with CR LF, the way the programs
# read and write every file of the shared folder.
write_cp932() {
  local file=$1
  shift
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP932 >"$file.part"
  mv "$file.part" "$file"
}

make_shared_folder() {
  mkdir -p "$shared"
  local members=(佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤)
  local addresses=()
  for i in "${!members[@]}"; do addresses+=("192.168.1.$((21 + i))"); done
  addresses[0]=127.0.0.1 # the demo's own user
  write_cp932 "$shared/user.dat" "${members[@]}"
  write_cp932 "$shared/addr.dat" "${addresses[@]}"

  # The day of the month of the n-th working day of a month: Monday to
  # Friday, the New Year holidays (1 to 3 January) left out.
  working_day() {
    local y=$1 m=$2 n=$3 day=0 count=0
    while ((count < n)); do
      day=$((day + 1))
      ((m == 1 && day <= 3)) && continue
      (($(date -d "$y-$m-$day" +%u) <= 5)) && count=$((count + 1))
    done
    echo "$day"
  }

  # Entries for this month and a few for the next, on working days.
  # No blanks: the views quote an entry that holds one.
  local entries=(午前半休 午後半休 年休 "出張(大阪)" "出張(名古屋)"
    "会議(10時・第1会議室)" "会議(15時・応接室)" "研修(終日)" "外出(14時戻り)"
    "来客(11時)" 在宅勤務 "健康診断(午前)")
  local year month next_year next_month days
  year=$(date +%Y)
  month=$((10#$(date +%m)))
  next_month=$((month % 12 + 1))
  next_year=$((month == 12 ? year + 1 : year))
  days=$(date -d "$year-$month-01 +1 month -1 day" +%d)
  local lines=() d weekday k member entry
  for ((d = 1; d <= 10#$days; d++)); do
    weekday=$(date -d "$year-$month-$d" +%u)
    ((weekday >= 6)) && continue
    # Two or three entries a day, spread over the members.
    for ((k = 0; k < 2 + d % 2; k++)); do
      member=${members[$(((d * 3 + k * 7) % 10))]}
      entry=${entries[$(((d * 5 + k * 11) % ${#entries[@]}))]}
      lines+=("$month,$d,$member$entry")
    done
  done
  lines+=("$month,$(working_day "$year" "$month" 1),全員月初ミーティング")
  lines+=("$next_month,$(working_day "$next_year" "$next_month" 3),佐藤年休"
    "$next_month,$(working_day "$next_year" "$next_month" 8),鈴木出張(福岡)"
    "$next_month,$(working_day "$next_year" "$next_month" 13),高橋午後半休")
  write_cp932 "$shared/velta.lst" "${lines[@]}"
  echo "demo: 共有フォルダを作りました: $shared ($year 年 $month 月と $next_year 年 $next_month 月の予定 ${#lines[@]} 件)"
}

if [[ -d "$shared" ]]; then
  echo "demo: 共有フォルダをそのまま使います: $shared"
else
  make_shared_folder
fi

# Whether something listens on TCP port $1 (read from the kernel's table, so
# the check itself does not connect).
port_in_use() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" 'NR > 1 && $4 == "0A" && substr($2, length($2) - 4) == p \
    { found = 1 } END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
port=${VELTA_DEMO_PORT:-7010}
if port_in_use "$port"; then
  for candidate in $(seq $((port + 1)) $((port + 20))); do
    if ! port_in_use "$candidate"; then
      echo "demo: ポート $port は使用中のため $candidate を使います"
      port=$candidate
      break
    fi
  done
fi

# The web pages and calendar feeds: port 8701 (VELTA_DEMO_HTTP_PORT chooses
# another), the next free one when it is taken.
http_port=${VELTA_DEMO_HTTP_PORT:-8701}
while port_in_use "$http_port" || [[ "$http_port" == "$port" ]]; do
  http_port=$((http_port + 1))
done

# The server prints its status lines; they are shown with a prefix.
(cd "$shared" && exec "$server_bin" --headless --http-port "$http_port" \
  "$port" デモ) \
  > >(sed -u 's/^/[veltsrv] /') 2> >(sed -u 's/^/[veltsrv] /' >&2) &
server_pid=$!
stop_server() {
  if kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for _ in $(seq 50); do
  port_in_use "$port" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "demo: サーバーが起動できませんでした" >&2
    exit 1
  fi
  sleep 0.1
done

echo "demo: ブラウザやスマートフォンで http://localhost:$http_port/ を開くと月の予定表、"
echo "demo:   /week でチーム週表、/velta.ics と /holidays.ics をカレンダーアプリで購読できます"

if [[ ! -x "$client_bin" ]]; then
  echo "demo: クライアント velta はまだビルドされていません ($client_bin)。"
  echo "demo: サーバーだけを 127.0.0.1 ポート $port で動かします。Ctrl-C で終了します。"
  wait "$server_pid"
  exit 0
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "demo: ディスプレイがないため velta のウィンドウを開けません。"
  echo "demo: サーバーはポート $port で起動できました。仮想ディスプレイで動かすには:"
  echo "        xvfb-run -a -s '-screen 0 1280x800x24' scripts/demo.sh ${1}"
  echo "demo: ディスプレイのないマシンのサーバーは veltsrv --headless で動かします (README)。"
  exit 0
fi

# The client's settings live in a folder of the demo, preset for this server
# so that the first start does not ask for them.
config="$demo/config"
mkdir -p "$config/PelmotApp"
cat >"$config/PelmotApp/velta.ini" <<INI
[svrname]
svrname=127.0.0.1

[svrport]
svrport=$port

[usename]
usename=佐藤

[useaddr]
useaddr=127.0.0.1
INI
runtime="$demo/runtime"
mkdir -p "$runtime"
chmod 700 "$runtime"

# The views take weekday names and the time format from the locale; an office
# runs a Japanese desktop, so the demo shows what it would see there.
client_lang=${VELTA_DEMO_LANG:-ja_JP.UTF-8}

echo "demo: velta を起動します (終了するとサーバーも止まります)"
(cd "$shared" && XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="$runtime" \
  LANG="$client_lang" LC_ALL= \
  exec "$client_bin" --dir "$shared") || true
