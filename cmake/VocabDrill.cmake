# The shape every subsystem folder shares.

# vd_folder_library(NAME [QT] [EXCLUDE file...] LINKS lib...): a static library
# of every *.cpp in the calling folder but the EXCLUDEd ones, with src/ as its
# include root. QT switches on moc.
function(vd_folder_library name)
  cmake_parse_arguments(ARG "QT" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# vd_folder_tests(LABEL [QT] [EXTRA file...] LINKS lib...): one GoogleTest
# program, LABEL_tests, of every *_test.cpp in the calling folder (plus the
# EXTRA sources), registered with CTest under LABEL. Without QT it gets
# gtest's own main(); QT tests get tests/support/qt_main.cpp, which makes the
# application object, and run on the offscreen platform.
function(vd_folder_tests label)
  cmake_parse_arguments(ARG "QT" "" "EXTRA;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(target ${label}_tests)
  add_executable(${target} ${sources} ${ARG_EXTRA})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} vd_core GTest::gmock)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_main.cpp)
    target_link_libraries(${target} PRIVATE GTest::gtest Qt6::Widgets Qt6::Test)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
  endif()
endfunction()
