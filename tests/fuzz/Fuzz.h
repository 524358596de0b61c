#pragma once
// Shared by the fuzz targets: a failed expectation aborts, so libFuzzer
// keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

#define ESPERA(condicao)                                                                \
    do {                                                                                \
        if (!(condicao)) {                                                              \
            std::fprintf(stderr, "%s:%d: falhou: %s\n", __FILE__, __LINE__, #condicao); \
            std::abort();                                                               \
        }                                                                               \
    } while (0)
