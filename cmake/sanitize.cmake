# TAPMANAGER_SANITIZE applies to every target of the project: compiled and linked with the
# sanitizers, and every program with the defaults below (ctest needs no environment for them).
if(TAPMANAGER_SANITIZE)
  string(REPLACE "," ";" sanitizers "${TAPMANAGER_SANITIZE}")
  foreach(s ${sanitizers})
    if(NOT s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "TAPMANAGER_SANITIZE: unknown sanitizer '${s}' "
                          "(address, undefined, thread)")
    endif()
  endforeach()
  if("address" IN_LIST sanitizers AND "thread" IN_LIST sanitizers)
    message(FATAL_ERROR "TAPMANAGER_SANITIZE: address and thread cannot be combined")
  endif()
  add_compile_options(-fsanitize=${TAPMANAGER_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TAPMANAGER_SANITIZE} -fno-sanitize-recover=all)

  add_library(tapmanager_sanitizer_defaults OBJECT
              ${PROJECT_SOURCE_DIR}/tools/sanitizer/defaults.cpp)
  target_compile_definitions(tapmanager_sanitizer_defaults PRIVATE
    TAPMANAGER_SANITIZER_DIR="${PROJECT_SOURCE_DIR}/tools/sanitizer")
endif()

# Gives every program of this directory and those below it the sanitizers' defaults.
function(tapmanager_sanitize_programs)
  if(NOT TAPMANAGER_SANITIZE)
    return()
  endif()
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${t} PRIVATE tapmanager_sanitizer_defaults)
      endif()
    endforeach()
  endwhile()
endfunction()
