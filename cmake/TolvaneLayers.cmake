# SPDX-License-Identifier: GPL-3.0-or-later
# The program is built in layers, one static library a folder of src/. A layer sees the headers
# of its own folder and of the layers it names (and theirs, in turn), and no others: each layer
# gets an include folder of its own in the build tree holding links to just its headers, so an
# include of a layer above or beside it does not compile.
#
#   tolvane_layer(NAME FOLDER folder [ROOT dir] [QT] [EXCLUDE file...] [DEPENDS layer...])
#
# FOLDER is a folder of src/ (or of ROOT), and the name its headers are included by.
#
# A folder without sources (a subsystem still to come) gives an interface library, so the layers
# above may already name it.
function(tolvane_layer name)
    cmake_parse_arguments(L "QT" "FOLDER;ROOT" "DEPENDS;EXCLUDE" ${ARGN})
    if(NOT L_ROOT)
        set(L_ROOT ${PROJECT_SOURCE_DIR}/src)
    endif()
    set(dir ${L_ROOT}/${L_FOLDER})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(excluded IN LISTS L_EXCLUDE)
        list(REMOVE_ITEM sources ${dir}/${excluded})
    endforeach()

    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${L_FOLDER})
    foreach(header IN LISTS headers)
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${L_FOLDER}/${file} SYMBOLIC)
    endforeach()

    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC ${root})
        target_link_libraries(${name} PUBLIC ${L_DEPENDS} tolvane_warnings)
        if(TOLVANE_FUZZ AND NOT L_QT)
            # The fuzz targets run the core's code: optimised, it takes many more inputs a second
            # (the windows and the tests of the same build keep the build type's flags).
            target_compile_options(${name} PRIVATE -O1)
        endif()
        if(L_QT)
            set_target_properties(${name} PROPERTIES AUTOMOC ON)
            target_link_libraries(${name} PUBLIC Qt6::Widgets)
            target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${root})
        target_link_libraries(${name} INTERFACE ${L_DEPENDS})
    endif()
endfunction()
