# The database half of the data-access helpers: connection, datasets,
# transactions and the legacy alias.
add_library(zentroq_banco STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Parametros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conexao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Consulta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transacao.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Alias.cpp
)
target_include_directories(zentroq_banco PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zentroq_banco PUBLIC zentroq_common zentroq_aliases Qt6::Core Qt6::Sql)
