# The navigator's code and built-in icons, compiled into the program and into its tests.
set(SETUP_NAVIGATOR_DIR ${CMAKE_CURRENT_LIST_DIR})

set(SETUP_NAVIGATOR_SOURCES
    ${SETUP_NAVIGATOR_DIR}/dib.cpp
    ${SETUP_NAVIGATOR_DIR}/global_block.cpp
    ${SETUP_NAVIGATOR_DIR}/nav_dc.cpp
    ${SETUP_NAVIGATOR_DIR}/nav_file.cpp
    ${SETUP_NAVIGATOR_DIR}/nav_icons.cpp
    ${SETUP_NAVIGATOR_DIR}/nav_palette.cpp
    ${SETUP_NAVIGATOR_DIR}/nav_text_file.cpp
    ${SETUP_NAVIGATOR_DIR}/navigator_app.cpp
    ${SETUP_NAVIGATOR_DIR}/navigator_dlg.cpp
    ${SETUP_NAVIGATOR_DIR}/process_start.cpp)

set(SETUP_NAVIGATOR_KEY_WORDS
    EXITDOWN EXITUP MOVEUPDOWN MOVEUPUP MOVEDOWNDOWN MOVEDOWNUP MOVELEFTDOWN MOVELEFTUP
    MOVERIGHTDOWN MOVERIGHTUP WWWDOWN WWWUP READMEDOWN READMEUP INSTALLDOWN INSTALLUP
    HELPDOWN HELPUP MANAGEMENTDOWN MANAGEMENTUP EXPLOREDOWN EXPLOREUP CATALOGDOWN CATALOGUP)

function(add_navigator_code target)
    target_sources(${target} PRIVATE ${SETUP_NAVIGATOR_SOURCES})
    target_include_directories(${target} PRIVATE ${SETUP_NAVIGATOR_DIR})
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    set(icons ${SETUP_NAVIGATOR_DIR}/resources/icons/IDR_NAVIGATOR_ICON.ico
              ${SETUP_NAVIGATOR_DIR}/resources/icons/IDI_VELMO.ico)
    foreach(word ${SETUP_NAVIGATOR_KEY_WORDS})
        list(APPEND icons ${SETUP_NAVIGATOR_DIR}/resources/icons/IDI_${word}.ico)
    endforeach()
    qt_add_resources(${target} navigator_icons
        PREFIX /icons
        BASE ${SETUP_NAVIGATOR_DIR}/resources/icons
        FILES ${icons})
endfunction()
