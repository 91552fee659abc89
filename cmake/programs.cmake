# Compiles a file into the program as a byte array:
#   extern const unsigned char NAME[]; extern const std::size_t NAME_size;
function(embed_file target file name)
    get_filename_component(abs "${file}" ABSOLUTE)
    file(READ "${abs}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${name}.cpp")
    file(WRITE "${out}.tmp"
        "#include <cstddef>\nextern const unsigned char ${name}[];\nextern const std::size_t ${name}_size;\n"
        "const unsigned char ${name}[] = {${bytes} 0x00};\nconst std::size_t ${name}_size = ${size};\n")
    file(COPY_FILE "${out}.tmp" "${out}" ONLY_IF_DIFFERENT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${abs}")
    target_sources(${target} PRIVATE "${out}")
endfunction()

# One node program from its folder: the window (Unit1.cpp with its form
# description) as a library that the tests link too, and the program itself
# with its icon. `machinery` is the library the window is built on.
function(node_program name machinery)
    add_library(${name}_form STATIC Unit1.cpp)
    embed_file(${name}_form Unit1.dfm ${name}_form)
    target_link_libraries(${name}_form PUBLIC ${machinery})
    add_executable(${name}_node main.cpp)
    embed_file(${name}_node ${name}.png ${name}_icon)
    target_link_libraries(${name}_node PRIVATE ${name}_form)
endfunction()
