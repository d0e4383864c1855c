#!/usr/bin/env bash
# Builds everything and runs every test:
#  1. the format check of the C++ files (scripts/format-check.sh) and the check
#     that each part includes only the parts below it (scripts/layers-check.sh);
#  2. the build in build/ and all its tests (scripts/deps.sh --tests first
#     installs what they need: GoogleTest, tmux, pdftotext, a print spooler);
#  3. clang-tidy over the product code with the checks of .clang-tidy
#     (scripts/tidy.sh, on build/compile_commands.json);
#  4. the sanitizer build (AddressSanitizer with LeakSanitizer, and
#     UndefinedBehaviorSanitizer) in build-asan/ and all its tests again;
#  5. the thread-sanitizer build (ThreadSanitizer) in build-tsan/ of only the
#     tests whose process runs threads over the suite's code, and those tests.
# Every step runs even when an earlier one failed; the exit status is 0 only
# when all of them passed. KVT_JOBS sets the number of parallel jobs (default:
# all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
jobs="${KVT_JOBS:-$(nproc)}"
failed=()

# Shows the sanitizer reports left in a folder, and fails the run when there is one.
reportLogs() {
  local dir="$1" what="$2"
  [ -n "$(ls -A "$dir")" ] || return 0
  for f in "$dir"/*; do
    echo "=== $f"
    cat "$f"
  done
  failed+=("$what ($(ls "$dir" | wc -l) in $dir)")
}
bash scripts/deps.sh --tests

# The format check covers every tracked *.cc and *.h file.
bash scripts/format-check.sh || failed+=("format check")
bash scripts/layers-check.sh || failed+=("layers check")

bash scripts/build.sh --tests
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600) || failed+=("tests")
KVT_JOBS="$jobs" bash scripts/tidy.sh build || failed+=("clang-tidy")

# The sanitizers' settings reach every process a test starts (station programs,
# the programs run in tmux) through the environment. Their reports go to files
# in build-asan/sanitizer-logs, so that a fault in a program whose output no test
# reads (a pane, a child's standard error) still fails the run.
bash scripts/build.sh --dir build-asan --tests -DKVT_SANITIZE=ON
logs="$root/build-asan/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
# The key monkey runs about five times slower sanitized: a fifth of its keys.
export KVT_MONKEY_KEYS="${KVT_MONKEY_KEYS:-20000}"
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900) || failed+=("sanitizer tests")
reportLogs "$logs" "sanitizer reports"

# ThreadSanitizer stops a process at its first report, and its reports go to
# files in build-tsan/sanitizer-logs as above.
bash scripts/build.sh --dir build-tsan --tests --target thread_tests -DKVT_TSAN=ON
tsanLogs="$root/build-tsan/sanitizer-logs"
rm -rf "$tsanLogs"
mkdir -p "$tsanLogs"
(
  export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:log_path=$tsanLogs/tsan"
  cd build-tsan && ctest --output-on-failure -j "$jobs" --timeout 900
) || failed+=("thread-sanitizer tests")
reportLogs "$tsanLogs" "thread-sanitizer reports"

if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "All checks and tests passed."
