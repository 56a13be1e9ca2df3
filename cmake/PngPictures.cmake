# Pictures for a Qt without its SVG module (the static Qt for Windows): each resource file's SVG
# pictures are rendered to PNG with rsvg-convert (Debian's librsvg2-bin) when the build is
# configured, at the size the SVG names, and a resource file of the same name lists the PNG files
# under the SVG names, so the program asks for the same resources on every system. A changed SVG
# configures the build again. cmake/png-pictures/QSvgRenderer draws them.
#
#   mailvane_add_png_pictures(TARGET QRC...)   in place of target_sources(TARGET PRIVATE QRC...)
#   Qt6::Svg                                    an interface target naming that stand-in

find_program(MAILVANE_RSVG_CONVERT rsvg-convert REQUIRED)

if(NOT TARGET Qt6::Svg)
  add_library(Qt6::Svg INTERFACE IMPORTED)
  set_target_properties(Qt6::Svg PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/png-pictures)
endif()

function(mailvane_add_png_pictures target)
  foreach(qrc IN LISTS ARGN)
    get_filename_component(_name ${qrc} NAME)
    get_filename_component(_from ${qrc} DIRECTORY)
    set(_to ${CMAKE_CURRENT_BINARY_DIR}/png-pictures)
    file(READ ${qrc} _text)
    string(REGEX MATCHALL "<file[^>]*>[^<]+\\.svg</file>" _entries "${_text}")
    foreach(_entry IN LISTS _entries)
      string(REGEX REPLACE "<file[^>]*>([^<]+)</file>" "\\1" _svg "${_entry}")
      string(REGEX REPLACE "\\.svg$" ".png" _png "${_svg}")
      get_filename_component(_folder ${_to}/${_png} DIRECTORY)
      file(MAKE_DIRECTORY ${_folder})
      execute_process(
        COMMAND ${MAILVANE_RSVG_CONVERT} --format=png --output=${_to}/${_png} ${_from}/${_svg}
        RESULT_VARIABLE _status ERROR_VARIABLE _error)
      if(NOT _status EQUAL 0)
        message(FATAL_ERROR "rsvg-convert could not render ${_from}/${_svg}: ${_error}")
      endif()
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_from}/${_svg})
      string(REPLACE ">${_svg}</file>" ">${_png}</file>" _text "${_text}")
    endforeach()
    file(CONFIGURE OUTPUT ${_to}/${_name} CONTENT "${_text}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrc})
    target_sources(${target} PRIVATE ${_to}/${_name})
  endforeach()
endfunction()
