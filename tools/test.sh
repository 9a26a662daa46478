#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in an
# optimised build (with the benchmarks' smoke runs) and once more under
# AddressSanitizer and UndefinedBehaviorSanitizer; the thread tests also run
# under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# Each phase's wall time, printed as it ends and once more at the end.
# The processor time of the finished commands (user and system, all their
# processes), in seconds, into cpu_total: what a phase costs on fewer cores.
# (`times` runs in this shell: in a pipe or a substitution it would count
# the subshell's own children only.)
times_file="$(mktemp)"
cpu_seconds() {
  times > "$times_file"
  cpu_total=$(awk 'NR == 2 {
    n = 0
    for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] }
    printf "%d", n
  }' "$times_file")
}
run_start=$SECONDS
phase_start=$SECONDS
cpu_seconds
phase_cpu=$cpu_total
phase_times=()
phase() {
  local took=$((SECONDS - phase_start)) cpu
  cpu_seconds
  cpu=$((cpu_total - phase_cpu))
  phase_times+=("$(printf '%-28s %5d s wall %6d s processor' "$1" "$took" "$cpu")")
  printf '== phase %-28s %5d s wall %6d s processor (total %d s)\n' "$1" "$took" "$cpu" \
    $((SECONDS - run_start))
  phase_start=$SECONDS
  phase_cpu=$cpu_total
}
print_phases() {
  echo "== phase times"
  printf '   %s\n' "${phase_times[@]}"
  cpu_seconds
  printf '   %-28s %5d s wall %6d s processor\n' "total" $((SECONDS - run_start)) "$cpu_total"
}
trap 'print_phases; rm -f "$times_file"' EXIT

bash "$root/tools/install-deps.sh"
phase install

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths are hashed relative to the checkout, so every clone shares the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Objects do not depend on the clone's folder (its debug paths are mapped).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# GL tests need an X server: the whole run goes under one Xvfb.
xvfb=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # -noreset: the server would reset whenever its last client left, and a
  # test connecting during a reset fails to start.
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

bash "$root/tools/format.sh"
# Numbers written or read as text go through the C-locale helpers.
bash "$root/tools/check-locale.sh"
# The layering rules, the kernel areas' declared dependencies among them (its
# self-test first: every rule must catch its broken tree). Rules whose
# tree-wide work is still under way are left out by name.
bash "$root/tools/check-layout.sh" --self-test
VY_LAYOUT_PENDING="${VY_LAYOUT_PENDING-}" \
  bash "$root/tools/check-layout.sh"
phase "format, locale and layout checks"
# intercept_tls_get_addr=0: the sanitizer's record of each thread's dynamic
# thread-local blocks goes stale when a library with such blocks (the GL
# driver) is unloaded, and the leak check at exit then reads through it and
# crashes, the more often the busier the machine. Static thread-local storage
# and every stack are still searched for pointers.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}"

run_tree() {
  local dir="$1"; shift
  local name; name="$(basename "$dir")"
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  phase "$name configure"
  cmake --build "$dir" -j "$jobs"
  phase "$name build"
  "${xvfb[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 \
    ${VY_CTEST_EXCLUDE:+-E "$VY_CTEST_EXCLUDE"}
  phase "$name tests"
}

run_tree "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# VY_TEST_TREES=opt runs the optimised tree alone (a quick local check).
if [ "${VY_TEST_TREES:-all}" = "opt" ]; then exit 0; fi
# Mesa's software renderer draws on worker threads of its own that live on
# past a test's last frame; the leak checker's stop-the-world step can crash
# on them at exit. In the sanitised trees it draws on the test's own thread.
export LP_NUM_THREADS=0
# The program's window tests (the main window, its view commands, the
# navigation in its view, the time-axis recording, viewpoints applied in the
# view, the publish commands, the association pane, the field graph, the
# entity edits, the selection's looks, the solid booleans and cuts, the
# geology job, the program started without a module it loads, the
# drop-downs on the screen, the question before unsaved work is lost and
# printing)
# load Qt's platform
# plugin, which leaves allocations behind in a library unloaded at exit where
# no suppression can name it: they run in the optimised tree only.
# In this tree a test program starts in a quarter to a third of a second (its
# libraries' instrumentation data is relocated and their globals registered):
# each suite's tests run in one process (VY_TESTS_BY_SUITE), which takes
# about half the processor time of a process per test. The booleans of every
# pair of the layered test models check results, not memory, over some
# hundreds of exact corefinements: they run in the optimised tree only (the
# adapter's booleans run here in the kernel's own boolean tests).
VY_CTEST_EXCLUDE='^Program(Run|Ui)\.|^ViewCommands\.|^ViewNavigation\.|^FirstUse\.|^TimeAxisInProgram\.|^ViewpointsInTheWindow\.|^PublishInTheWindow\.|^AssociationPaneInTheWindow\.|^FieldGraphWindow\.|^ViewEditing\.|^SelectionAppearance\.|^SolidsAndCuts\.|^GeologyJob\.|^ProgramModules\.|^DropDowns\.|^UnsavedWork\.|^Printing\.|^CutPieces\.|^ChambersInTheView\.|^ViewBehindDialogs\.|^ModelBooleans\.' \
  run_tree "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_SANITIZE=ON -DVY_BUILD_BENCH=OFF \
  -DVY_WINDOW_TESTS=OFF -DVY_TESTS_BY_SUITE=ON

# The programs whose tests run threads, once more under ThreadSanitizer, in a
# tree narrowed to what they need, building and running only them: the
# framework's document workers, render requests and the hand-over under the
# document mutex, the kernel command open's reader thread, records
# compressed on worker threads while a .vyb is saved, large records checked
# and their mesh arrays read on threads, the shared pool of mesh triangles,
# the layer names records share,
# the shared logger; a mesh's octree built by the first of several readers;
# the two operands of an engine boolean loaded, moved and indexed side by side;
# the kernel's OpenMP loops, an ASCII STL read in parts among them (through
# the wrappers that show libgomp's order to the sanitizer,
# cmake/tsan/gomp_tsan.cpp); the
# view's render loop and frame requests from other threads; camera-path
# pictures written on their own thread while the next one renders; the
# time-axis playback thread played, paused, stopped and destroyed; a
# package's meshes compressed on worker threads while it is written and its
# geometry files split on threads while it is read; the OpenMP loops of the
# value-coloured meshes, of the triangle ranges of operation geometry and of
# the geology cuts' conversion of large bodies; a geology model's readers on
# a thread beside the one that makes their entities, and such a load stopped
# midway. (The program makes entities on its window's thread: the
# document's database is not shared across threads.)
# The test programs are narrowed as well: in this tree each builds only the
# files that hold these tests (TSAN_SOURCES of vy_add_gtest), so a test
# added to the list below needs its file among them.
# (The program's window tests are not here yet: Qt's posted events hand data
# between threads in an order the sanitizer cannot see, and they would report
# that.)
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVY_SANITIZE_THREAD=ON \
  -DVY_BUILD_BENCH=OFF \
  -DVY_COMPONENTS="platform;framework/rxclass;framework/geometry;framework/database;Code/Strandel;plugins/formwell/shape;graphics;libs/colorscheme;libs/timeaxis;Program"
phase "build-tsan configure"
cmake --build "$tsan" -j "$jobs" --target OrvandelixHostTests OrvandelixHostNoGsTests \
  OrvandelixTests StrandelTests StrandelLinesTests StrandelTrimeshTests LumevarViewTests \
  LumevarViewFrameworkTests ChronobarPlaybackTests OrvistaPackageTests LumevarGsTests \
  OrvGeoCutThreadTests OrvGeologyShapeTests
phase "build-tsan build"
tsan_tests='^Host(Startup|WithoutGraphics)\.|^VybFilerTest\.|^MeshStreamTest\.LargeArrays|^MeshTriangles\.|^LoggerFront\.|^LayerNameTest\.'
tsan_tests+='|^(SelfIntersection|ParallelFits|Kriging|StrandelTolerance|MeshOctree|EngineSideBySide)\.'
tsan_tests+='|^MeshFiles\.(AsciiStlReadInPartsCutAnywhere|LargeAsciiStlReadsAsOnePart)$'
tsan_tests+='|^DeviceFixture\.|^ViewWindow\.FrameWaitsForTheDocumentMutex|^ViewInFramework\.'
tsan_tests+='|^ViewCameraPath\.'
tsan_tests+='|^Playback\.'
tsan_tests+='|^PackageTest\.|^ValueMeshTest\.|^LumevarSceneTest\.(SplitRanges|TriangleRanges)|^GeoCutThreads\.'
tsan_tests+='|^GeoShapeLoadTest\.(ReadersBesideTheLoadsThreadMakeTheSameModel|ALoadStoppedBesideAddsNothing)$'
# The narrowed tree has no algorithm adapter, and a mesh counts as valid only
# when the adapter has checked it: the boolean pre-check runs in the other trees.
tsan_without='^SelfIntersection\.BooleanCheckReportsCrossingCorners$'
OMP_NUM_THREADS="${OMP_NUM_THREADS:-4}" \
  TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan.supp}" \
  "${xvfb[@]}" ctest --test-dir "$tsan" -R "$tsan_tests" -E "$tsan_without" --output-on-failure \
  -j "$jobs" --timeout 600
phase "build-tsan tests"

# The fuzz programs linked with libFuzzer, built as the README says (clang,
# the sanitizers, VY_LIBFUZZER) so that the build keeps working; only the
# fuzz programs and what they link are built, and nothing is run here (their
# corpora replay in the trees above), so unoptimised: a third of the compile
# time.
fuzz="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVY_SANITIZE=ON -DVY_LIBFUZZER=ON -DVY_BUILD_BENCH=OFF -DVY_SANITIZE_LEVEL=-O0
phase "build-fuzz configure"
cmake --build "$fuzz" -j "$jobs" --target fuzz_targets
phase "build-fuzz build"
