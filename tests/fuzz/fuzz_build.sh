#!/bin/sh
# Configures and builds the clang build of the fuzz targets.
#   fuzz_build.sh SOURCE_DIR BUILD_DIR [JOBS]
# CMAKE, CC and CXX name the programs to use (cmake, clang, clang++).
set -e
src=$1
build=$2
jobs=${3:-2}
cmake=${CMAKE:-cmake}
if [ ! -f "$build/build.ninja" ]; then
  "$cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER="${CC:-clang}" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCADENZO_FUZZ_ONLY=ON -DCADENZO_SANITIZE=OFF -DCADENZO_TESTS=OFF
fi
"$cmake" --build "$build" --target cadenzo_fuzzers -j "$jobs"
