# The program's icon on Windows (Explorer, the taskbar, the Start menu, the installer's shortcut):
# the SVG rendered with rsvg-convert at 16, 32, 48 and 256 pixels when the build is configured,
# joined into one .ico by ImageMagick's convert, and compiled in as the executable's icon.
#
#   mailvane_add_windows_icon(TARGET SVG)

enable_language(RC)
find_program(MAILVANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(MAILVANE_IMAGEMAGICK_CONVERT convert REQUIRED)

function(mailvane_add_windows_icon target svg)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/windows-icon)
  file(MAKE_DIRECTORY ${_dir})
  set(_sizes)
  foreach(_size 16 32 48 256)
    execute_process(
      COMMAND ${MAILVANE_RSVG_CONVERT} --width=${_size} --height=${_size} --format=png
              --output=${_dir}/icon-${_size}.png ${svg}
      RESULT_VARIABLE _status ERROR_VARIABLE _error)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "rsvg-convert could not render ${svg}: ${_error}")
    endif()
    list(APPEND _sizes ${_dir}/icon-${_size}.png)
  endforeach()
  execute_process(COMMAND ${MAILVANE_IMAGEMAGICK_CONVERT} ${_sizes} ${_dir}/mailvane.ico
                  RESULT_VARIABLE _status ERROR_VARIABLE _error)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "convert could not make ${_dir}/mailvane.ico: ${_error}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${svg})
  file(CONFIGURE OUTPUT ${_dir}/mailvane.rc CONTENT "1 ICON \"${_dir}/mailvane.ico\"\n")
  target_sources(${target} PRIVATE ${_dir}/mailvane.rc)
endfunction()
