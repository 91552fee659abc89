# Compiles a file into the program; its bytes are read through the generated
# header "embedded/NAME.h":  std::string_view embedded::NAME();
function(embed_file target file name)
    get_filename_component(abs "${file}" ABSOLUTE)
    file(READ "${abs}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/embedded")
    set(header "${dir}/${name}.h")
    set(out "${dir}/${name}.cpp")
    file(WRITE "${header}.tmp"
        "#pragma once\n#include <string_view>\nnamespace embedded {\nstd::string_view ${name}();\n}\n")
    file(WRITE "${out}.tmp"
        "#include \"embedded/${name}.h\"\nnamespace {\n"
        "const unsigned char bytes[] = {${bytes} 0x00};\n}\n"
        "std::string_view embedded::${name}() {\n"
        "    return {reinterpret_cast<const char*>(bytes), ${size}};\n}\n")
    file(COPY_FILE "${header}.tmp" "${header}" ONLY_IF_DIFFERENT)
    file(COPY_FILE "${out}.tmp" "${out}" ONLY_IF_DIFFERENT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${abs}")
    target_sources(${target} PRIVATE "${out}")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# One node program from its folder: the window (Unit1.cpp with its form
# description) as a library that the tests link too, and the program itself
# with its icon. `machinery` is the library the window is built on.
function(node_program name machinery)
    add_library(${name}_form STATIC Unit1.cpp)
    embed_file(${name}_form Unit1.dfm ${name}_form)
    target_link_libraries(${name}_form PUBLIC ${machinery})
    add_executable(${name}_node main.cpp)
    embed_file(${name}_node ${name}.bmp ${name}_icon)
    target_link_libraries(${name}_node PRIVATE ${name}_form)
endfunction()
