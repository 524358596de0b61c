add_library(zentroq_texto STATIC ${CMAKE_CURRENT_LIST_DIR}/Texto.cpp)
target_include_directories(zentroq_texto PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zentroq_texto PUBLIC zentroq_common Qt6::Core PRIVATE zentroq_arredondamento)
