# Builds the .deb, unpacks it with dpkg -x and runs viralon-convert from the unpacked tree.
set(root "${BUILD_DIR}/package-check")
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}")
execute_process(COMMAND cpack -G DEB -B "${root}/out" WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs "${root}/out/*.deb")
if(NOT status EQUAL 0 OR NOT debs)
    message(FATAL_ERROR "cpack failed: ${out}")
endif()
list(GET debs 0 deb)
execute_process(COMMAND dpkg-deb --field "${deb}" Package Version Depends
                OUTPUT_VARIABLE fields RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT fields MATCHES "Package: viralon" OR NOT fields MATCHES "Version: ${VERSION}"
   OR NOT fields MATCHES "libqt6widgets6" OR NOT fields MATCHES "fonts-dejavu-core"
   OR NOT fields MATCHES "qt6-wayland" OR NOT fields MATCHES "libxcb-xtest0")
    message(FATAL_ERROR "unexpected package fields:\n${fields}")
endif()
execute_process(COMMAND dpkg -x "${deb}" "${root}/root" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg -x failed")
endif()
foreach(path usr/bin/viralon usr/share/applications/viralon.desktop
        usr/share/metainfo/io.github.viralon.Viralon.metainfo.xml
        usr/share/icons/hicolor/32x32/apps/viralon.png
        usr/share/icons/hicolor/scalable/apps/viralon.svg
        usr/share/man/man1/viralon.1 usr/share/man/man1/viralon-convert.1)
    if(NOT EXISTS "${root}/root/${path}")
        message(FATAL_ERROR "not in the package: ${path}")
    endif()
endforeach()
set(convert "${root}/root/usr/bin/viralon-convert")
execute_process(COMMAND "${convert}" --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version STREQUAL "viralon-convert ${VERSION}\n")
    message(FATAL_ERROR "viralon-convert --version from the package gave: ${version}")
endif()
file(WRITE "${root}/in.txt" "Привет, мир!\n")
execute_process(COMMAND "${convert}" to-latin "${root}/in.txt" OUTPUT_VARIABLE latin
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT latin STREQUAL "Privet, mir!\n")
    message(FATAL_ERROR "a conversion from the package gave: ${latin}")
endif()
file(REMOVE_RECURSE "${root}")
