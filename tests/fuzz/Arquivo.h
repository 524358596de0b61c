#pragma once
// The readers under test take a path: each input goes through one scratch
// file of the process, rewritten every time.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline QString ArquivoComBytes(const uint8_t* dados, size_t n)
{
    static const std::string caminho = [] {
        const char* pasta = std::getenv("TMPDIR");
        return std::string(pasta && *pasta ? pasta : "/tmp") + "/zentroq-fuzz-" + std::to_string(getpid());
    }();
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (n > 0 && std::fwrite(dados, 1, n, f) != n)
        std::abort();
    std::fclose(f);
    return QString::fromStdString(caminho);
}
