# The Debian package's version, which must grow with the sources so that
# `apt install ./uecs-nodes_*.deb` replaces what an older package installed.
#
#   nodes_package_source(<prefix> <source dir> <base version>)
#
# sets <prefix>_VERSION to one of
#   BASE+gitDATE.COUNT.HASH               a git checkout, every change committed
#   BASE+gitDATE.COUNT.HASH+dirtyNOW      changes not yet committed
#   BASE+buildNOW                         no git history of its own (a tarball)
# DATE is the newest commit date of the history (UTC, YYYYMMDD) and COUNT its
# number of commits: along any history both only grow, and COUNT grows with
# every commit, even when a clock put a commit date before its parent's.
# NOW (YYYYMMDD.HHMMSS, UTC; SOURCE_DATE_EPOCH when set) is when the version
# is made, so every package of changed sources sorts above the last one.
# A shallow clone counts only the commits it holds. Whatever git says or
# lacks, a version comes out: the build never fails here.
# <prefix>_CHANGES is the changelog's item on what the package was made from
# (its lines after the first indented by four) and <prefix>_DATE its date
# (RFC 2822): the commit's, or NOW. <prefix>_YEARS are the years of the
# history's commits (2026 or 2026-2027), or NOW's year.
#
# In script mode it prints the version (the tests use this):
#   cmake -DSOURCE_DIR=dir -DBASE_VERSION=1.2.0 -P cmake/version.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    # The functions below keep the policies in force where they are defined.
    cmake_minimum_required(VERSION 3.25)
endif()

function(_nodes_git out source)
    find_program(NODES_GIT_PROGRAM git)
    if(NOT NODES_GIT_PROGRAM)
        set(${out} "" PARENT_SCOPE)
        set(${out}_FAILED TRUE PARENT_SCOPE)
        return()
    endif()
    # Only a repository at the tree itself counts, never one of the folders
    # around it. The tree may belong to another user than the one who builds
    # it (root making the package of a user's clone): git refuses such a tree
    # unless told to trust it, and the build runs that tree's code anyway.
    file(REAL_PATH "${source}" source)
    get_filename_component(around "${source}" DIRECTORY)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=GIT_DIR --unset=GIT_WORK_TREE
                --unset=GIT_INDEX_FILE TZ=UTC0 LC_ALL=C GIT_OPTIONAL_LOCKS=0
                "GIT_CEILING_DIRECTORIES=${around}"
                "${NODES_GIT_PROGRAM}" -c "safe.directory=${source}" -C "${source}" ${ARGN}
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE text
        ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${text}" PARENT_SCOPE)
    if(rc EQUAL 0)
        set(${out}_FAILED FALSE PARENT_SCOPE)
    else()
        set(${out}_FAILED TRUE PARENT_SCOPE)
    endif()
endfunction()

# The commit the tree is at, when the tree is a git checkout of its own (not
# sources unpacked somewhere inside another repository).
function(_nodes_git_commit out source)
    set(${out} "" PARENT_SCOPE)
    _nodes_git(commit "${source}" rev-parse --verify --quiet HEAD^{commit})
    if(NOT commit_FAILED AND commit MATCHES "^[0-9a-f]+$")
        set(${out} "${commit}" PARENT_SCOPE)
    endif()
endfunction()

function(nodes_package_source prefix source base)
    string(TIMESTAMP now "%Y%m%d.%H%M%S" UTC)
    string(TIMESTAMP now_rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
    string(TIMESTAMP year "%Y" UTC)
    set(${prefix}_YEARS "${year}" PARENT_SCOPE)
    set(${prefix}_VERSION "${base}+build${now}" PARENT_SCOPE)
    set(${prefix}_CHANGES "Made from a source tree without its git history." PARENT_SCOPE)
    set(${prefix}_DATE "${now_rfc2822}" PARENT_SCOPE)
    _nodes_git_commit(commit "${source}")
    if(commit STREQUAL "")
        return()
    endif()
    _nodes_git(count "${source}" rev-list --count HEAD)
    _nodes_git(dates "${source}" log --format=%cd --date=format-local:%Y%m%d HEAD)
    _nodes_git(date "${source}" log -1 --format=%cd
               "--date=format-local:%a, %d %b %Y %H:%M:%S +0000" HEAD)
    _nodes_git(changes "${source}" status --porcelain --untracked-files=normal)
    if(count_FAILED OR NOT count MATCHES "^[0-9]+$" OR dates_FAILED OR dates STREQUAL ""
       OR date_FAILED OR changes_FAILED)
        return()
    endif()
    string(REPLACE "\n" ";" dates "${dates}")
    list(SORT dates COMPARE STRING ORDER DESCENDING)
    list(GET dates 0 newest)
    list(GET dates -1 oldest)
    string(SUBSTRING "${newest}" 0 4 last)
    string(SUBSTRING "${oldest}" 0 4 first)
    if(first STREQUAL last)
        set(${prefix}_YEARS "${first}" PARENT_SCOPE)
    else()
        set(${prefix}_YEARS "${first}-${last}" PARENT_SCOPE)
    endif()
    string(SUBSTRING "${commit}" 0 7 hash)
    set(version "${base}+git${newest}.${count}.${hash}")
    set(made "Made from commit ${commit}")
    if(changes STREQUAL "")
        set(${prefix}_DATE "${date}" PARENT_SCOPE)
    else()
        string(APPEND version "+dirty${now}")
        string(APPEND made ",\n    with changes not yet committed")
    endif()
    set(${prefix}_VERSION "${version}" PARENT_SCOPE)
    set(${prefix}_CHANGES "${made}." PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    nodes_package_source(package "${SOURCE_DIR}" "${BASE_VERSION}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${package_VERSION}")
endif()
