# Installs the built project into a scratch prefix and builds a consumer project against
# it, once through find_package(MzExport) and once through pkg-config; both must run.
file(REMOVE_RECURSE ${WORK_DIR})
# A library built with sanitizers needs them in the program that links it too.
set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-fsanitize=${SANITIZE}")
endif()
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/consumer
                        -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
                        "-DCMAKE_CXX_FLAGS=${sanitize_flags}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the consumer failed")
endif()
execute_process(COMMAND ${WORK_DIR}/consumer/consumer ${WORK_DIR}/out.csv RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer failed")
endif()
# The installed tool runs from the installed tree and finds the installed library.
execute_process(COMMAND ${prefix}/bin/mzexport --version RESULT_VARIABLE rc OUTPUT_VARIABLE version
                ERROR_VARIABLE version_err)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^mzexport ")
  message(FATAL_ERROR "the installed mzexport does not run: ${version}${version_err}")
endif()
execute_process(COMMAND ${prefix}/bin/mzexport-gui --version RESULT_VARIABLE rc OUTPUT_VARIABLE version
                ERROR_VARIABLE version_err)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^mzexport-gui ")
  message(FATAL_ERROR "the installed mzexport-gui does not run: ${version}${version_err}")
endif()

# The installed library finds its clipboard owner program in the installed tree.
execute_process(COMMAND ${WORK_DIR}/consumer/consumer --clipboard-owner RESULT_VARIABLE rc
                OUTPUT_VARIABLE owner ERROR_VARIABLE owner_err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer does not find the clipboard owner program: ${owner_err}")
endif()
file(GLOB installed_owner ${prefix}/libexec/mzexport/mzexport-clipboard-owner)
if(NOT installed_owner OR NOT owner STREQUAL installed_owner)
  message(FATAL_ERROR "clipboard owner found at '${owner}', installed at '${installed_owner}'")
endif()

# A consumer gets no warning or language flags of the project's own build.
file(GLOB targets_files ${prefix}/lib*/cmake/MzExport/MzExport*Targets*.cmake
     ${prefix}/lib/*/cmake/MzExport/MzExport*Targets*.cmake)
foreach(f ${targets_files})
  file(READ ${f} text)
  if(text MATCHES "-W[a-z]|-std=|-fsanitize")
    message(FATAL_ERROR "${f} hands build flags to consumers: ${CMAKE_MATCH_0}")
  endif()
endforeach()
file(READ ${WORK_DIR}/consumer/compile_commands.json consumer_flags)
if(consumer_flags MATCHES "-Werror|-Wall|-Wextra|-Wpedantic")
  message(FATAL_ERROR "the consumer is built with the project's warning flags: ${consumer_flags}")
endif()

# NAME;QTY CR LF "Zoë";3 CR LF, compared as bytes
set(expected_csv "4e414d453b5154590d0a225a6fc3ab223b330d0a")
file(READ ${WORK_DIR}/out.csv csv HEX)
if(NOT csv STREQUAL expected_csv)
  message(FATAL_ERROR "unexpected consumer output: ${csv}")
endif()
# The dialog's consumer writes the same file from the dialog's form.
execute_process(COMMAND ${WORK_DIR}/consumer/dialog_consumer ${WORK_DIR}/dialog.csv RESULT_VARIABLE rc)
file(READ ${WORK_DIR}/dialog.csv csv HEX)
if(NOT rc EQUAL 0 OR NOT csv STREQUAL expected_csv)
  message(FATAL_ERROR "the dialog consumer failed (${rc}): ${csv}")
endif()

# The export library links no GUI: none of its needed libraries is Qt's.
file(GLOB runtime_lib ${prefix}/lib*/libmzexport.so ${prefix}/lib/*/libmzexport.so)
execute_process(COMMAND readelf -d ${runtime_lib} OUTPUT_VARIABLE needed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT needed MATCHES "NEEDED")
  message(FATAL_ERROR "cannot read the dynamic section of ${runtime_lib}")
endif()
if(needed MATCHES "libQt")
  message(FATAL_ERROR "the export library links Qt:\n${needed}")
endif()

# The headers are installed under include/mzexport by an explicit list: the public ones,
# none of the library's internal ones.
foreach(h core/export.h platform/formatting/numberformat.h dialog/exportdialog.h)
  if(NOT EXISTS ${prefix}/include/mzexport/${h})
    message(FATAL_ERROR "include/mzexport/${h} is not installed")
  endif()
endforeach()
foreach(h platform/formatting/formathelpers.h platform/desktop/x11selection.h data/valuetext.h)
  if(EXISTS ${prefix}/include/mzexport/${h})
    message(FATAL_ERROR "the internal header ${h} is installed")
  endif()
endforeach()

# pkg-config
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig:${prefix}/lib64/pkgconfig)
file(GLOB pcdirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
foreach(d ${pcdirs})
  set(ENV{PKG_CONFIG_PATH} "$ENV{PKG_CONFIG_PATH}:${d}")
endforeach()
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs mzexport OUTPUT_VARIABLE flags RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know mzexport")
endif()
if(flags MATCHES "-std=|-W[a-z]|-fsanitize")
  message(FATAL_ERROR "pkg-config hands build flags to consumers: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
string(REGEX MATCH "-L[^ ;]+" libflag "${flags}")
string(SUBSTRING "${libflag}" 2 -1 libdir)
execute_process(COMMAND c++ -std=c++20 ${sanitize_flags} -I${SOURCE_DIR}/tests/package/consumer/own
                        ${SOURCE_DIR}/tests/package/consumer/main.cpp ${flags}
                        -Wl,-rpath,${libdir}
                        -o ${WORK_DIR}/consumer-pc RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building with pkg-config flags failed")
endif()
execute_process(COMMAND ${WORK_DIR}/consumer-pc ${WORK_DIR}/out2.csv RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the pkg-config consumer failed")
endif()

# The dialog through pkg-config (Qt wants position-independent code in applications).
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs mzexport-dialog OUTPUT_VARIABLE flags RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know mzexport-dialog")
endif()
if(flags MATCHES "-std=|-W[a-z]|-fsanitize")
  message(FATAL_ERROR "pkg-config hands build flags to consumers: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND c++ -std=c++20 -fPIC ${sanitize_flags} ${SOURCE_DIR}/tests/package/consumer/dialog_main.cpp
                        ${flags} -Wl,-rpath,${libdir}
                        -o ${WORK_DIR}/dialog-consumer-pc RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the dialog with pkg-config flags failed")
endif()
execute_process(COMMAND ${WORK_DIR}/dialog-consumer-pc ${WORK_DIR}/dialog2.csv RESULT_VARIABLE rc)
file(READ ${WORK_DIR}/dialog2.csv csv HEX)
if(NOT rc EQUAL 0 OR NOT csv STREQUAL expected_csv)
  message(FATAL_ERROR "the pkg-config dialog consumer failed (${rc}): ${csv}")
endif()
