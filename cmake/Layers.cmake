# The layers of src/, from the bottom up. A folder may include and link only
# folders of a lower layer, and itself; folders of one layer know nothing of
# each other. Configuration fails on any include or link that goes sideways
# or up, so the layering cannot rot unnoticed. A new folder gets a layer here.
set(VD_LAYERS
  "core memory"
  "text"
  "json regex platform"
  "store history"
  "rest speech wordbook progress"
  "drill wordlist"
  "app")

# vd_layer_of(FOLDER OUT): the layer number of a folder under src/.
function(vd_layer_of folder out)
  set(rank 0)
  foreach(layer IN LISTS VD_LAYERS)
    string(REPLACE " " ";" members "${layer}")
    if(folder IN_LIST members)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  message(FATAL_ERROR "src/${folder} has no layer: add it to VD_LAYERS in cmake/Layers.cmake")
endfunction()

# vd_check_uses(FROM TO WHAT): fails unless FROM may use TO.
function(vd_check_uses from to what)
  if(from STREQUAL to)
    return()
  endif()
  vd_layer_of(${from} from_rank)
  vd_layer_of(${to} to_rank)
  if(NOT to_rank LESS from_rank)
    message(FATAL_ERROR "${what}: src/${from} (layer ${from_rank}) may not use src/${to} (layer ${to_rank})")
  endif()
endfunction()

# Every #include "folder/..." in every source file under src/.
function(vd_check_includes)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
         ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*" "\\1" used "${line}")
        file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
        vd_check_uses(${folder} ${used} "${shown} includes \"${used}/...\"")
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Every library of a src/ folder (targets are found per folder) and its links
# to the libraries of other folders.
function(vd_check_links)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/*)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        set_property(GLOBAL PROPERTY VD_FOLDER_OF_${target} ${folder})
      endforeach()
    endif()
  endforeach()
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder})
      continue()
    endif()
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        get_property(link_folder GLOBAL PROPERTY VD_FOLDER_OF_${link})
        if(link_folder)
          vd_check_uses(${folder} ${link_folder} "${target} links ${link}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
