# The translation table: build/transl.dt from translations/*.tsv, found by the program beside
# itself; installed with the other data files. Safe to include more than once.
include_guard(GLOBAL)

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "Python 3 not found: transl.dt is not built")
  return()
endif()

file(GLOB QV_TRANSLATION_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/*.tsv)
set(QV_TRANSL_DT ${PROJECT_BINARY_DIR}/transl.dt)
add_custom_command(
  OUTPUT ${QV_TRANSL_DT}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_transl.py
          --translations ${PROJECT_SOURCE_DIR}/translations ${QV_TRANSL_DT}
  DEPENDS ${QV_TRANSLATION_SOURCES} ${PROJECT_SOURCE_DIR}/tools/make_transl.py
          ${PROJECT_SOURCE_DIR}/tools/transl_gaps.py
  COMMENT "Building transl.dt"
  VERBATIM)
add_custom_target(transl ALL DEPENDS ${QV_TRANSL_DT})
install(FILES ${QV_TRANSL_DT} DESTINATION share/quorvex OPTIONAL)
