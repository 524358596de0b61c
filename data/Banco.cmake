# The database half of the data-access helpers: connection, datasets,
# transactions and the legacy alias, over the database engine's own client
# library (Debian's firebird-dev).
find_path(FBCLIENT_INCLUDE ibase.h REQUIRED)
find_library(FBCLIENT_LIB NAMES fbclient REQUIRED)
add_library(zentroq_banco STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Parametros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conexao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Consulta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transacao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alias.cpp
)
target_include_directories(zentroq_banco PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The client's header stays inside data/: nobody else reaches the engine.
target_include_directories(zentroq_banco PRIVATE ${FBCLIENT_INCLUDE})
target_link_libraries(zentroq_banco PUBLIC zentroq_common zentroq_aliases Qt6::Core PRIVATE ${FBCLIENT_LIB})
