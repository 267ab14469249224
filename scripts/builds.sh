# Sourced by the test and benchmark scripts (run from the source root): the plain, the sanitizer and the
# coverage-only fuzz builds, the sanitizers' options, and commands and ctest under a virtual X screen.
# JOBS: parallel builds and tests (all cores unless the caller sets it, as on a machine shared with other builds).
JOBS=${JOBS:-$(nproc)}
export ALSOFT_DRIVERS=null
# No session bus: SDL's video start looks for one, and libdbus, finding no address, tries to autolaunch a bus (and
# leaks a buffer when it cannot); the tests reach no desktop's bus.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-bus
export BRANNOC_NONINTERACTIVE=1
# These scripts give the tests a display, GL and the demo data: a test that cannot have them fails with its reason
# instead of skipping (which ctest counts as a pass).
export BRANNOC_TESTS_MUST_RUN=1

# keep_sudo_ready: where the user is not root, the tests that need root run again as root through "sudo -n"
# (tests/support/AsRoot.h), which asks no password. A sudo that asks one asks it here, once, in a terminal, and is
# kept from asking again until the calling shell ends; where it cannot ask, those tests fail with their reason.
keep_sudo_ready() {
  if [ "$(id -u)" = 0 ] || ! command -v sudo >/dev/null || sudo -n true 2>/dev/null; then return 0; fi
  if [ -t 0 ] && sudo -v; then
    # The time stamp lasts minutes, the suites longer.
    (while kill -0 $$ 2>/dev/null && sudo -n -v 2>/dev/null; do sleep 60; done) </dev/null >/dev/null 2>&1 &
  fi
  return 0
}

# The benchmarks are built here (scripts/bench.sh runs them), never timed.
build_plain() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRANNOC_TESTS=ON -DBRANNOC_BENCH=ON
  cmake --build build -j "$JOBS"
}

# Address and undefined-behaviour sanitizers, with the fuzz targets.
build_sanitized() {
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBRANNOC_SANITIZE=ON -DBRANNOC_FUZZ=ON
  cmake --build build-asan -j "$JOBS"
}

# libFuzzer's coverage alone, without the sanitizers, optimised as the plain build, and only the fuzz targets:
# scripts/fuzz.sh replays the corpora that the sanitizer build's runs grew in shuffled orders there, where the edges
# are the program's own branches (the sanitizers' checks add blocks that follow the memory's layout).
build_fuzz_coverage() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRANNOC_SANITIZE=OFF -DBRANNOC_FUZZ=ON
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
}

# intercept_tls_get_addr=0: clang 14's runtime takes the 16 bytes before a thread's dynamic TLS block for a header
# of glibc's giving the block's bounds whenever the block starts 16 bytes into a page. The GL driver's compiler
# (libLLVM, loaded at run time) has such a block, which glibc takes from the sanitizer's heap, where those bytes
# are the chunk's own header: the leak check at exit then scans from a small garbage address and its tracer
# crashes ("Tracer caught signal 11"). Without the interceptor the check skips only the dynamic TLS blocks, which
# belong to the libraries loaded at run time (the program's own thread-local data is in the static block).
# LeakSanitizer: tests/lsan.supp names the drivers' and toolkits' own functions whose leaks are theirs (a line naming
# a whole library would also hide what the project makes through it and never frees); print_suppressions=1 makes
# each process list what its suppressions hid, which print_leak_suppressions sums up after a run.
use_sanitizer_options() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

# print_leak_suppressions BUILD_DIR: the leaks that the suppressions hid in the build's last ctest run, summed over
# its processes, a line for each suppression: the leaks, their bytes and the suppression.
print_leak_suppressions() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  echo "== leaks hidden by tests/lsan.supp in the last run of $1 (leaks, bytes, suppression):"
  awk '/^Suppressions used:/ { on = 1; next }
       on && /^-+$/ { on = 0; next }
       on && $1 ~ /^[0-9]+$/ { count[$3] += $1; bytes[$3] += $2 }
       END { for (s in count) printf "%8d %12d %s\n", count[s], bytes[s], s
             if (length(count) == 0) print "       0            0 (no suppression was used)" }' "$log" | sort -k3
}

# on_virtual_screen COMMAND...: the command under a virtual X screen of its own. -noreset: an X server resets
# itself whenever its last client leaves, and refuses or cuts off a client that connects meanwhile; between parallel
# tests the count of clients drops to 0 now and then, and a loaded machine makes the reset long enough for the next
# test's window to fail to open.
on_virtual_screen() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}

# run_ctest BUILD_DIR JOBS [CTEST ARGUMENTS]: the build's tests on a virtual screen. A test fails or passes on its
# first run.
run_ctest() {
  local dir=$1 jobs=$2
  shift 2
  on_virtual_screen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
}
