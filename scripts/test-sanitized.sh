#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/, and runs every test there in the private headless session. Any memory error, leak of
# ours or undefined behaviour fails the test it happens in.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
# Light optimisation and line tables only: enough for readable reports, and much quicker to build.
cmake -S "$here" -B "$here/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DVIVARIDO_SANITIZE=ON -DVIVARIDO_BENCHMARKS=OFF >/dev/null
cmake --build "$here/build-sanitize" --parallel "$(nproc)"
# Whole allocation stacks (a few frames deep, which keeps it quick enough) let a leak made inside another
# library's loading be told apart from one of ours; see the suppressions file.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:malloc_context_size=8"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec bash "$here/scripts/test-session.sh" \
  ctest --test-dir "$here/build-sanitize" --output-on-failure --timeout 900 "$@"
