# Installs the build into a scratch folder and checks what landed there.
set(root "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${root}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${root}/usr"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(path
        usr/bin/viralon
        usr/bin/viralon-convert
        usr/share/applications/viralon.desktop
        usr/share/metainfo/io.github.viralon.Viralon.metainfo.xml
        usr/share/icons/hicolor/32x32/apps/viralon.png
        usr/share/icons/hicolor/scalable/apps/viralon.svg
        usr/share/man/man1/viralon.1
        usr/share/man/man1/viralon-convert.1)
    if(NOT EXISTS "${root}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
execute_process(COMMAND desktop-file-validate "${root}/usr/share/applications/viralon.desktop"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR out MATCHES "error")
    message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net --explain
                        "${root}/usr/share/metainfo/io.github.viralon.Viralon.metainfo.xml"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
execute_process(COMMAND "${root}/usr/bin/viralon-convert" --version
                OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version STREQUAL "viralon-convert ${VERSION}\n")
    message(FATAL_ERROR "installed viralon-convert --version gave: ${version}")
endif()
file(REMOVE_RECURSE "${root}")
