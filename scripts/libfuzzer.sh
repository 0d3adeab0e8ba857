#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, with clang, AddressSanitizer and UBSan) in a tree of their own and
# runs each on its seed corpus (fuzz/corpus/<target>) for a bounded time. What a run adds to the corpus
# goes to a work folder, not the repository; a crash leaves its input there and fails the run.
# Usage: scripts/libfuzzer.sh [--seconds N] [--build-dir DIR] [--work DIR] [--jobs N] [--no-build] [target...]
#   targets: RequestParser ApiFields LogCodec InputLog (all by default); N seconds each (5 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=5
build="$root/build/fuzz"
work=""
jobs="${TESS_JOBS:-2}"
do_build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(RequestParser ApiFields LogCodec InputLog)

clang="$(command -v clang++-14 || command -v clang++ || true)"
fuzzer_lib="$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | head -1 || true)"
if [ -z "$clang" ] || [ -z "$fuzzer_lib" ]; then
  echo "libfuzzer: no clang with libFuzzer here (scripts/install-deps.sh installs it); skipped"
  exit 77
fi

if [ "$do_build" = 1 ]; then
  cmake -S "$root" -B "$build" --preset fuzz >/dev/null
  cmake --build "$build" --target fuzz -j "$jobs" >/dev/null
fi

cleanup=""
if [ -z "$work" ]; then
  work="$(mktemp -d /tmp/tess-libfuzzer-XXXXXX)"
  cleanup="$work"
fi
trap '[ -n "$cleanup" ] && rm -rf "$cleanup"' EXIT
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/crashes"
  # Sizes and limits fit the server's: bodies to 1 MB here (the server takes 8 MB, its limits are
  # tested elsewhere), 2 GB of memory, 10 s for one input.
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$t/crashes/" -print_final_stats=1 \
      "$work/$t/corpus" "$root/fuzz/corpus/$t" >"$work/$t/log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    cleanup=""  # keep the crash
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$work/$t/log" | tail -1 || true)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  echo "libfuzzer: $t $result: ${runs:-0} runs in ${seconds} s, cov ${cov:-?}, ft ${ft:-?}"
  if [ "$result" = FAILED ]; then
    grep -E "ERROR|SUMMARY|==[0-9]+==|deadly|Test unit written" "$work/$t/log" | head -20
    echo "  log and inputs: $work/$t"
  fi
done
exit $status
