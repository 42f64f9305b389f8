# How every unit goes through the compiler cache (ccache), included by the top CMakeLists.txt and
# by the test that compiles a small tree in two folders (tests/scripts/clone_paths_test.sh). The
# cache serves a unit compiled in one clone to every other, so whatever path of the clone the
# compiler sees ends up in another clone's binaries: the sanitizers' source locations (which
# GCC 12's -ffile-prefix-map does not map), the line tables, __FILE__. So the compiler never sees
# one. The settings go with each compiler run rather than into the environment, so that they hold
# however the build is started (./test, ./run, a developer's own cmake --build):
# - base_dir, the clone's top: ccache gives the compiler every path under it relative to the
#   build folder (-I../.., ../../data/batch.cpp), and hashes them so, which makes a unit of one
#   clone the same as another's;
# - never the depend mode: there ccache hands the compiler the paths as CMake wrote them, from
#   the root. A miss pays a run of the preprocessor for it;
# - a namespace of its own: a cache filled by the depend mode holds units under the keys the same
#   unit has now, whose binaries name the clone that made them; the namespace keeps them apart;
# - no folder in the hash (the line tables' folder is mapped, top CMakeLists.txt), and the
#   precompiled headers' time macros and definitions trusted, so that their units are cached too.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env --unset=CCACHE_DEPEND CCACHE_NODEPEND=true CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NAMESPACE=qiv-relative-paths CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
endif()
