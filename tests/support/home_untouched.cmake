# cmake -DHOME_FOLDER=DIR -P home_untouched.cmake: fails, naming them, when
# files or folders are in DIR.
file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE "${HOME_FOLDER}" "${HOME_FOLDER}/*")
if(NOT IS_DIRECTORY "${HOME_FOLDER}")
    message(FATAL_ERROR "${HOME_FOLDER} is gone: ctest made it before the tests")
elseif(found)
    list(JOIN found "\n  " listing)
    message(FATAL_ERROR
            "the tests wrote into the home they were given, ${HOME_FOLDER}:\n  ${listing}")
endif()
message(STATUS "${HOME_FOLDER} is as empty as before the tests")
