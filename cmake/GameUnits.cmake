# corvane_game_unit(<unit> [REAL <object library>] [FAKE <object library>])
# Files the object library that is the real code or the fake of one game unit
# (a hub or a group of closely related classes). The program links every real
# unit; a test names each unit it touches as real or fake (add_game_test).
function(corvane_game_unit unit)
  cmake_parse_arguments(ARG "" "REAL;FAKE" "" ${ARGN})
  foreach(side REAL FAKE)
    if(ARG_${side})
      get_property(known GLOBAL PROPERTY CORVANE_UNIT_${side}_${unit})
      if(known)
        message(FATAL_ERROR "Game unit '${unit}' has two ${side} libraries: ${known} and ${ARG_${side}}")
      endif()
      set_property(GLOBAL PROPERTY CORVANE_UNIT_${side}_${unit} ${ARG_${side}})
    endif()
  endforeach()
endfunction()
