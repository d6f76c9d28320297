#!/usr/bin/env bash
# Builds Angulon and runs every test (installing what it needs), in four parts:
#   1. the normal build and its tests, run twice: as they are and in German
#      regional settings (a decimal comma)
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#   3. fuzzing runs: 60 seconds over the number text rules, 30 over the circle
#      fit (scripts/fuzz.sh)
#   4. installation, the Debian package and the desktop files
# Stops at the first part that fails, with a non-zero status.
# The build directories are build, build-asan and build-fuzz; ANGULON_BUILD=<dir>
# puts them at <dir>, <dir>-asan and <dir>-fuzz instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)
build=${ANGULON_BUILD:-build}
start=$SECONDS

section() { printf '\n==== %s  (%d s so far)\n\n' "$*" $((SECONDS - start)); }
trap 'status=$?; [ $status -eq 0 ] || printf "\n==== FAILED (status %d) after %d s\n" $status $((SECONDS - start))' EXIT

section "1/4 Build and tests"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE packaging
# Each test sets the regional settings it assumes, so a developer's own (here a
# decimal comma) changes no result.
echo "The same tests once more in the locale de_DE.UTF-8"
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE packaging

section "2/4 Tests built with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DANGULON_SANITIZE=ON >/dev/null
cmake --build "$build-asan" -j"$jobs"
# Any report ends the test process with a failure. Leak checking is off: the
# program's windows live until the process ends, by design, and LeakSanitizer
# reports them and Qt's own allocations (Qt is not instrumented) at exit.
export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$build-asan" --output-on-failure -j"$jobs" -LE packaging
unset ASAN_OPTIONS UBSAN_OPTIONS

section "3/4 Fuzzing the number text rules for 60 s and the circle fit for 30 s"
ANGULON_BUILD=$build scripts/fuzz.sh 60

section "4/4 Installation, Debian package and desktop files"
ctest --test-dir "$build" --output-on-failure -L packaging

section "All tests passed"
