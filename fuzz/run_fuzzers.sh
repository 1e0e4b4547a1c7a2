#!/usr/bin/env bash
# Runs each fuzz target of a libFuzzer build (make fuzz) for a while.
#   run_fuzzers.sh BUILD SECONDS [libFuzzer flags...]
# FUZZ_TARGETS="script hub" picks targets, FUZZ_LOGS another log folder.
# New corpus entries go to
# BUILD/fuzz-corpus/TARGET, faults found to BUILD/fuzz-findings/TARGET,
# logs to BUILD/fuzz-logs/TARGET; the kept seeds and findings in this folder
# are read, never written. Exits non-zero when any target found a fault.
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=${FUZZ_TARGETS:-"script hub adc http_response url percent_escape key_decoder hub_address hook_loop"}

# Per target: the longest input worth trying, and a dictionary where the
# input has words.
flagsFor() {
  case $1 in
    script | hook_loop) echo "-max_len=4096 -dict=$here/script.dict" ;;
    hub) echo "-max_len=8192 -dict=$here/hub.dict" ;;
    adc) echo "-max_len=8192 -dict=$here/adc.dict" ;;
    http_response) echo "-max_len=4096 -dict=$here/http.dict" ;;
    key_decoder) echo "-max_len=1024 -dict=$here/key.dict" ;;
    *) echo "-max_len=1024" ;;
  esac
}

status=0
for t in $targets; do
  work=$build/fuzz-corpus/$t found=$build/fuzz-findings/$t logs=${FUZZ_LOGS:-$build/fuzz-logs}/$t
  mkdir -p "$work" "$found" "$logs"
  kept=("$here/corpus/$t")
  [ -d "$here/findings/$t" ] && kept+=("$here/findings/$t")
  case $t in script | hook_loop) kept+=("$here/../examples") ;; esac
  read -ra own <<<"$(flagsFor "$t")"
  echo "== $t for ${seconds}s (log: $logs)"
  # libFuzzer writes the logs of its -jobs into the current directory.
  (cd "$logs" && "$build/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$found/" "${own[@]}" "$@" "$work" "${kept[@]}") >"$logs/run.log" 2>&1 || status=1
  # The last status line (a forked run prints one per merge), then faults.
  grep -E "^#[0-9]+" "$logs/run.log" | tail -1
  grep -E "^stat::|^SUMMARY|^==[0-9]+==ERROR" "$logs/run.log" | sort | uniq -c | head -20
done
exit $status
