# Sets <variable> to the sources that match the patterns, so that a new file needs no entry anywhere.
function(kro_glob variable)
    file(GLOB sources CONFIGURE_DEPENDS ${ARGN})
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# Defines the interface target kro_layer_<name>, whose include path shows the given folders and nothing else.
# A target sees only the layers that it links, so an include that points up the layout does not compile.
function(kro_layer name)
    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(MAKE_DIRECTORY ${root})
    foreach(folder ${ARGN})
        get_filename_component(link ${folder} NAME)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${link} SYMBOLIC)
    endforeach()
    add_library(kro_layer_${name} INTERFACE)
    target_include_directories(kro_layer_${name} INTERFACE ${root})
endfunction()

# Puts the compiler's runtime libraries beside the programs, where Windows looks for them.
function(kro_copy_mingw_runtime)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        file(REAL_PATH ${path} path)
        file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    endforeach()
endfunction()
