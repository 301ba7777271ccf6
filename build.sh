#!/usr/bin/env bash
# Sets up a Debian machine, builds, and runs the main job or the tests.
#   ./build.sh main           build the release preset; ssparse parse and check on the example
#   ./build.sh test           build and test the release preset, the sanitizer (dev) preset, the
#                             npm package, the page and the VS Code extension (linux-x64)
#   ./build.sh windows        cross-build the 32-bit Windows modules and test them under Wine
#   ./build.sh fuzz [SECONDS] build the libFuzzer targets and run each for SECONDS (default 60)
#   ./build.sh npm            build the WebAssembly npm package build/npm/ssparser-VERSION.tgz
#   ./build.sh npm-test       build it and run its tests (needs the release build's ssparse)
#   ./build.sh vscode         build the VS Code extension, build/vscode/ssparse-TARGET-VERSION.vsix for
#                             linux-x64, win32-x64 and win32-arm64, each with its ssparse
#   ./build.sh vscode-test    build the linux-x64 package and run it under Node against its ssparse
#   ./build.sh web            build the package and the page on it, build/web/index.html
#   ./build.sh web-test       build them and test the page in Debian's Chromium, headless
#   ./build.sh format         check that every C++ source is formatted as .clang-format says
# SSP_WARNINGS_AS_ERRORS=ON in the environment makes compiler warnings errors (as CI does).
set -euo pipefail
cd "$(dirname "$0")"

base_packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libcli11-dev libtomlplusplus-dev
               nlohmann-json3-dev libbenchmark-dev valgrind help2man python3)
test_packages=(neovim)
# The cross build alone (the VS Code extension's Windows packages), and its tests under Wine.
mingw_packages=(g++-mingw-w64-i686 googletest)
windows_packages=("${mingw_packages[@]}" wine wine32:i386 locales)
fuzz_packages=(clang libclang-rt-14-dev)
npm_packages=(emscripten node-acorn)
# A Japanese font, so that the page's screenshots show the scripts' own characters.
web_packages=(chromium fonts-vlgothic)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  cmake --preset "$1" -DSSP_WARNINGS_AS_ERRORS="${SSP_WARNINGS_AS_ERRORS:-OFF}"
  cmake --build --preset "$1"
}

format_check() {
  install_packages clang-format git
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
  echo "format: every C++ source is formatted"
}

windows() {
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  install_packages "${base_packages[@]}" "${windows_packages[@]}"
  # Wine reports code page 932 for a Japanese locale.
  locale -a | grep -qi '^ja_JP.utf8$' || $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
  build mingw
  export WINEPREFIX=${WINEPREFIX:-/tmp/ssp-wine-$$} WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  # A running wineserver saves every test a few seconds of start-up.
  wineserver -p
  wineboot -i >/dev/null 2>&1 || { WINEDEBUG=err+module wineboot -i; exit 1; }
  local rc=0
  ctest --preset mingw || rc=$?
  wineserver -k || true
  return $rc
}

fuzz() {
  local seconds=${1:-60}
  install_packages "${base_packages[@]}" "${fuzz_packages[@]}"
  build fuzz
  local work passed=0 failed=0
  work=$(mktemp -d)
  for target in matcher tokenizer params linelist sp_cmd check lsp yaya aosora satori; do
    mkdir -p "$work/$target"
    cp fuzz/corpus/$target/* "$work/$target/"
    if build/fuzz/bin/ssp_fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
         -artifact_prefix="$work/$target-" "$work/$target" 2>"$work/$target.log"; then
      passed=$((passed + 1))
      grep -E '^stat::number_of_executed_units' "$work/$target.log" | sed "s/^/$target /"
    else
      failed=$((failed + 1))
      tail -40 "$work/$target.log"
    fi
  done
  rm -rf "$work"
  echo "fuzz: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The WebAssembly module (preset wasm), the TypeScript compiled beside it, and the package
# packed from them into build/npm.
npm_package() {
  install_packages "${base_packages[@]}" "${npm_packages[@]}"
  # Node and npm as the machine has them, else Debian's.
  command -v npm >/dev/null || install_packages nodejs npm
  # emscripten's JS optimizer needs Debian's acorn.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  build wasm
  local stage=build/npm/package
  rm -rf "$stage" build/npm/ssparser-*.tgz
  mkdir -p "$stage"
  (cd frontends/npm && npm ci --no-audit --no-fund --loglevel=error)
  frontends/npm/node_modules/.bin/tsc -p frontends/npm --outDir "$stage/dist"
  cp build/wasm/bin/ssparser.mjs "$stage/dist/"
  # The CommonJS build, for `require`: the ES module and the WebAssembly module bundled into one
  # file, with the same declarations under the name that TypeScript reads for it.
  frontends/npm/node_modules/.bin/esbuild "$stage/dist/index.js" --bundle --format=cjs \
    --platform=neutral --define:import.meta.url=undefined --log-level=warning \
    --outfile="$stage/dist/index.cjs"
  cp "$stage/dist/index.d.ts" "$stage/dist/index.d.cts"
  cp frontends/npm/package.json frontends/npm/README.md "$stage/"
  (cd build/npm && npm pack ./package --loglevel=error >/dev/null)
  ls build/npm/ssparser-*.tgz
}

# The package's tests under Node's test runner: the packed tarball installed into an empty
# folder, its results held to the native ssparse of the release build, and a TypeScript program
# type-checked against its declarations; then tests/frontend_parity.mjs, which holds the command
# line, the language server and the package to the same findings.
npm_test() {
  local consumer tarball
  consumer=$(mktemp -d)
  tarball=$(ls "$PWD"/build/npm/ssparser-*.tgz)
  cp frontends/npm/test/*.test.mjs frontends/npm/test/*.test.cjs frontends/npm/test/*.ts frontends/npm/test/*.cts \
     frontends/npm/test/tsconfig*.json "$consumer/"
  ./build/release/bin/ssp_make_script 1 "$consumer/generated.txt"
  (cd "$consumer" && echo '{"name":"consumer","private":true,"type":"module"}' >package.json &&
     npm install --no-audit --no-fund --loglevel=error "$tarball")
  # Under a lib without Symbol.dispose (types.ts, and types_require.cts through the CommonJS
  # declarations), and under one with it, where `using` takes a Parser.
  "$PWD/frontends/npm/node_modules/.bin/tsc" -p "$consumer/tsconfig.json"
  "$PWD/frontends/npm/node_modules/.bin/tsc" -p "$consumer/tsconfig.disposable.json"
  echo "npm: types.ts, types_require.cts and types_disposable.ts type-check against the package"
  local rc=0
  (cd "$consumer" && SSPARSE="$OLDPWD/build/release/bin/ssparse" SSP_ROOT="$OLDPWD" \
     SSP_GENERATED="$consumer/generated.txt" node --test) || rc=$?
  # The command line, the language server and the package on the same inputs.
  cp tests/frontend_parity.mjs "$consumer/"
  (cd "$consumer" && SSPARSE="$OLDPWD/build/release/bin/ssparse" SSP_ROOT="$OLDPWD" \
     node --test frontend_parity.mjs) || rc=$?
  rm -rf "$consumer"
  return $rc
}

# The VS Code extension, one package per platform, each carrying the ssparse for it in
# bin/TARGET/bin/ (the folder the extension looks in): linux-x64 the release build's program as
# `cmake --install` lays it out (its RUNPATH $ORIGIN/../lib finds lib/libdruvo.so) with the module
# beside it, where ssparse looks first; win32-x64 and win32-arm64 the 32-bit Windows build
# (64-bit Windows runs it, on Arm through its x86 emulation), stripped, with the GCC runtime DLLs.
# There is no win32-ia32 package: vsce and the Marketplace have no such target, as VS Code has
# not been built for 32-bit Windows since 1.83. Its TypeScript is compiled
# strict, so this type-checks it. Arguments: the targets (default: all three).
vscode_targets=(linux-x64 win32-x64 win32-arm64)

vscode_extension() {
  local targets=("$@")
  [ ${#targets[@]} -gt 0 ] || targets=("${vscode_targets[@]}")
  command -v npm >/dev/null || install_packages nodejs npm
  install_packages "${base_packages[@]}"
  build release
  if [[ " ${targets[*]}" == *" win32-"* ]]; then
    install_packages "${mingw_packages[@]}"
    # Only the programs that the packages carry; `./build.sh windows` builds the rest.
    cmake --preset mingw -DSSP_WARNINGS_AS_ERRORS="${SSP_WARNINGS_AS_ERRORS:-OFF}"
    cmake --build --preset mingw --target ssparse vozizirozeda
  fi
  (cd editors/vscode && npm ci --no-audit --no-fund --loglevel=error)
  mkdir -p build/vscode
  local target
  for target in "${targets[@]}"; do
    rm -f build/vscode/ssparse-"$target"-*.vsix
    vscode_stage_server "$target"
    (cd editors/vscode &&
       node_modules/.bin/vsce package --target "$target" --skip-license \
         --allow-missing-repository --out ../../build/vscode/)
  done
  rm -rf editors/vscode/bin
  ls build/vscode/ssparse-*.vsix
}

# Puts the ssparse for TARGET into editors/vscode/bin/TARGET, and nothing else into bin/.
vscode_stage_server() {
  local bin=editors/vscode/bin/$1
  rm -rf editors/vscode/bin
  mkdir -p "$bin/bin" "$bin/lib"
  case "$1" in
    linux-*)
      local prefix
      prefix=$(mktemp -d)
      cmake --install build/release --prefix "$prefix" --strip >/dev/null
      cp "$prefix/bin/ssparse" "$prefix/lib/ssparser/vozizirozeda.so" "$bin/bin/"
      cp "$prefix/lib/libdruvo.so" "$bin/lib/"
      rm -rf "$prefix"
      ;;
    win32-*)
      rmdir "$bin/lib"
      local f
      for f in ssparse.exe vozizirozeda.dll druvo.dll libgcc_s_dw2-1.dll libstdc++-6.dll \
               libwinpthread-1.dll; do
        i686-w64-mingw32-strip --strip-unneeded -o "$bin/bin/$f" "build/mingw/bin/$f"
      done
      ;;
  esac
}

# The extension run under Node against the ssparse it carries (editors/vscode/test): the
# linux-x64 package unpacked as VS Code unpacks it, the real language client, and a stand-in for
# the editor's `vscode` module, which is not on this machine.
vscode_test() {
  install_packages unzip
  local unpacked rc=0
  unpacked=$(mktemp -d)
  unzip -q build/vscode/ssparse-linux-x64-*.vsix -d "$unpacked"
  SSP_EXTENSION="$unpacked/extension" node --test editors/vscode/test/activate.test.cjs || rc=$?
  rm -rf "$unpacked"
  return $rc
}

# The page (frontends/web) bundled with the package's module into one self-contained file.
web_build() {
  (cd frontends/web && npm ci --no-audit --no-fund --loglevel=error)
  frontends/npm/node_modules/.bin/tsc -p frontends/web
  node frontends/web/build.mjs build/npm/package/dist build/web
}

# The page in Debian's Chromium driven by puppeteer-core: typed into, read back from the DOM,
# a code page 932 file opened and saved; screenshots under build/web/screens.
web_test() {
  install_packages "${web_packages[@]}"
  SSP_WEB="$PWD/build/web" SSP_EXAMPLE="$PWD/examples/ghost.txt" \
    node --test frontends/web/test/
}

case "${1:-}" in
  main)
    install_packages "${base_packages[@]}"
    build release
    ./build/release/bin/ssparse parse examples/ghost.txt --format table
    # The example holds four intended error tags: the checker finds them (exit status 1).
    ./build/release/bin/ssparse check examples/ghost.txt || [ $? -eq 1 ]
    ;;
  test)
    install_packages "${base_packages[@]}" "${test_packages[@]}"
    build release
    ctest --preset release -j "$(nproc)"
    build dev
    ctest --preset dev -j "$(nproc)"
    npm_package
    npm_test
    web_build
    web_test
    vscode_extension linux-x64
    vscode_test
    ;;
  windows)
    windows
    ;;
  fuzz)
    fuzz "${2:-60}"
    ;;
  npm)
    npm_package
    ;;
  npm-test)
    npm_package
    npm_test
    ;;
  vscode)
    vscode_extension
    ;;
  vscode-test)
    vscode_extension linux-x64
    vscode_test
    ;;
  web)
    npm_package
    web_build
    ;;
  web-test)
    npm_package
    web_build
    web_test
    ;;
  format)
    format_check
    ;;
  *)
    echo "usage: $0 main|test|windows|fuzz [SECONDS]|npm|npm-test|web|web-test|vscode|vscode-test|format" >&2
    exit 2
    ;;
esac
