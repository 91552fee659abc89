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

# Turns a program's icon bitmap into the PNG its menu entry shows.
add_executable(nodes_icon_png ${CMAKE_CURRENT_LIST_DIR}/icon_png.cpp)
target_link_libraries(nodes_icon_png PRIVATE Qt6::Gui)

# The window's caption as designed, from the form description's own line.
function(form_caption out dfm)
    file(STRINGS "${dfm}" lines ENCODING UTF-8 REGEX "^  Caption = ")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${dfm}: expected one caption of the form, found ${count}")
    endif()
    if(NOT lines MATCHES "^  Caption = '(([^']|'')*)'$")
        message(FATAL_ERROR "${dfm}: the form's caption is not one quoted text: ${lines}")
    endif()
    string(REPLACE "''" "'" caption "${CMAKE_MATCH_1}")
    set(${out} "${caption}" PARENT_SCOPE)
endfunction()

# One node program from its folder: the window (Unit1.cpp with its form
# description) as a library that the tests link too, and the program itself
# with its icon. `machinery` is the library the window is built on; `title`
# names the program in the desktop's menu, beside the window's caption for
# Japanese desktops.
function(node_program name machinery title)
    add_library(${name}_form STATIC Unit1.cpp)
    embed_file(${name}_form Unit1.dfm ${name}_form)
    target_link_libraries(${name}_form PUBLIC ${machinery})
    add_executable(${name}_node main.cpp)
    embed_file(${name}_node ${name}.bmp ${name}_icon)
    target_link_libraries(${name}_node PRIVATE ${name}_form)

    set(icon "${CMAKE_CURRENT_BINARY_DIR}/${name}_node.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND nodes_icon_png "${CMAKE_CURRENT_SOURCE_DIR}/${name}.bmp" "${icon}"
        DEPENDS nodes_icon_png ${name}.bmp
        VERBATIM)
    add_custom_target(${name}_node_png ALL DEPENDS "${icon}")

    set(NODE_PROGRAM ${name}_node)
    set(NODE_NAME "${title}")
    form_caption(NODE_NAME_JA "${CMAKE_CURRENT_SOURCE_DIR}/Unit1.dfm")
    set(entry "${CMAKE_CURRENT_BINARY_DIR}/${name}_node.desktop")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/node.desktop.in" "${entry}" @ONLY)

    install(TARGETS ${name}_node RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES "${entry}" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES "${icon}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
endfunction()
