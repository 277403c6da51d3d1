# The Java grammar of the Java analyser: the generated C parser of the npm
# package tree-sitter-java, compiled against Debian's tree-sitter runtime
# (libtree-sitter-dev). The package is fetched once into a cache folder and
# checked against its pinned SHA-256 before it is unpacked; the generated
# parser is never kept in the source tree.
#
# Sets QUENBAR_TREE_SITTER_JAVA_FOUND and, when found, the static library
# target quenbar_tree_sitter_java (grammar + runtime).

set(QUENBAR_TREE_SITTER_JAVA_VERSION 0.23.5)
set(QUENBAR_TREE_SITTER_JAVA_SHA256 6b6c1b62605f9d8bb80efd2ebe5951a87b182faafa3eeb67c460a667818551b6)
set(QUENBAR_THIRD_PARTY_DIR ${CMAKE_BINARY_DIR}/third_party CACHE PATH
    "Cache folder of fetched third-party packages (the Java grammar)")
set(QUENBAR_TREE_SITTER_JAVA_TARBALL "" CACHE FILEPATH
    "A local tree-sitter-java ${QUENBAR_TREE_SITTER_JAVA_VERSION} npm tarball to use instead of fetching one")
option(QUENBAR_FETCH_JAVA_GRAMMAR "Fetch the tree-sitter-java npm package when it is not cached" ON)

set(QUENBAR_TREE_SITTER_JAVA_FOUND FALSE)

function(_quenbar_java_grammar_problem text)
  message(STATUS "Java analyser JAV1ReDoc not built: ${text}")
endfunction()

function(_quenbar_fetch_java_grammar)
  set(name tree-sitter-java-${QUENBAR_TREE_SITTER_JAVA_VERSION})
  set(tarball ${QUENBAR_THIRD_PARTY_DIR}/${name}.tgz)
  set(unpacked ${QUENBAR_THIRD_PARTY_DIR}/${name})
  set(QUENBAR_TREE_SITTER_JAVA_SRC "" PARENT_SCOPE)
  if(EXISTS ${unpacked}/package/src/parser.c AND EXISTS ${unpacked}/.sha256-checked)
    set(QUENBAR_TREE_SITTER_JAVA_SRC ${unpacked}/package/src PARENT_SCOPE)
    return()
  endif()
  file(MAKE_DIRECTORY ${QUENBAR_THIRD_PARTY_DIR})
  if(QUENBAR_TREE_SITTER_JAVA_TARBALL)
    configure_file(${QUENBAR_TREE_SITTER_JAVA_TARBALL} ${tarball} COPYONLY)
  endif()
  if(NOT EXISTS ${tarball} AND QUENBAR_FETCH_JAVA_GRAMMAR)
    find_program(QUENBAR_NPM npm)
    if(QUENBAR_NPM)
      message(STATUS "Fetching the Java grammar: npm pack tree-sitter-java@${QUENBAR_TREE_SITTER_JAVA_VERSION}")
      execute_process(
        COMMAND ${QUENBAR_NPM} pack tree-sitter-java@${QUENBAR_TREE_SITTER_JAVA_VERSION} --silent
        WORKING_DIRECTORY ${QUENBAR_THIRD_PARTY_DIR}
        RESULT_VARIABLE npm_status OUTPUT_QUIET ERROR_VARIABLE npm_error
        TIMEOUT 180)
      if(NOT npm_status EQUAL 0)
        message(STATUS "npm pack failed (${npm_status}): ${npm_error}")
        file(REMOVE ${tarball})
      endif()
    endif()
    if(NOT EXISTS ${tarball})
      # Without npm: the same tarball from the registry, checked below.
      message(STATUS "Fetching the Java grammar from the npm registry")
      file(DOWNLOAD https://registry.npmjs.org/tree-sitter-java/-/${name}.tgz ${tarball}
           TIMEOUT 180 STATUS download_status)
      list(GET download_status 0 download_code)
      if(NOT download_code EQUAL 0)
        list(GET download_status 1 download_text)
        message(STATUS "Download failed: ${download_text}")
        file(REMOVE ${tarball})
      endif()
    endif()
  endif()
  if(NOT EXISTS ${tarball})
    _quenbar_java_grammar_problem("${tarball} is missing and could not be fetched (offline? set QUENBAR_TREE_SITTER_JAVA_TARBALL to a local copy)")
    return()
  endif()
  file(SHA256 ${tarball} actual)
  if(NOT actual STREQUAL QUENBAR_TREE_SITTER_JAVA_SHA256)
    _quenbar_java_grammar_problem("${tarball} has SHA-256 ${actual}, expected ${QUENBAR_TREE_SITTER_JAVA_SHA256}; the file was removed")
    file(REMOVE ${tarball})
    return()
  endif()
  file(REMOVE_RECURSE ${unpacked})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${unpacked} PATTERNS package/src package/LICENSE)
  if(NOT EXISTS ${unpacked}/package/src/parser.c)
    _quenbar_java_grammar_problem("${tarball} holds no package/src/parser.c")
    return()
  endif()
  file(TOUCH ${unpacked}/.sha256-checked)
  set(QUENBAR_TREE_SITTER_JAVA_SRC ${unpacked}/package/src PARENT_SCOPE)
endfunction()

find_path(QUENBAR_TREE_SITTER_INCLUDE tree_sitter/api.h)
find_library(QUENBAR_TREE_SITTER_LIBRARY tree-sitter)
if(NOT QUENBAR_TREE_SITTER_INCLUDE OR NOT QUENBAR_TREE_SITTER_LIBRARY)
  _quenbar_java_grammar_problem("the tree-sitter runtime is missing (apt-get install libtree-sitter-dev)")
  return()
endif()
_quenbar_fetch_java_grammar()
if(NOT QUENBAR_TREE_SITTER_JAVA_SRC)
  return()
endif()

enable_language(C)
add_library(quenbar_tree_sitter_java STATIC ${QUENBAR_TREE_SITTER_JAVA_SRC}/parser.c)
# Generated code: its own warnings are not ours to fix.
target_compile_options(quenbar_tree_sitter_java PRIVATE -w)
target_include_directories(quenbar_tree_sitter_java PRIVATE ${QUENBAR_TREE_SITTER_JAVA_SRC})
target_include_directories(quenbar_tree_sitter_java SYSTEM PUBLIC ${QUENBAR_TREE_SITTER_INCLUDE})
target_link_libraries(quenbar_tree_sitter_java PUBLIC ${QUENBAR_TREE_SITTER_LIBRARY})
set_target_properties(quenbar_tree_sitter_java PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(QUENBAR_TREE_SITTER_JAVA_FOUND TRUE)
message(STATUS "Java analyser JAV1ReDoc: tree-sitter-java ${QUENBAR_TREE_SITTER_JAVA_VERSION} from ${QUENBAR_TREE_SITTER_JAVA_SRC}")
