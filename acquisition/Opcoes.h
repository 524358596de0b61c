#pragma once
// The program's command line and the environment variables that stand for
// its options. Kept apart from main so that every option is read in one
// place, and a test can give any arguments and environment.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TOpcoes {
    // Where the journal, the quarantine and the logs go; empty: the
    // program's own folder.
    QString PastaDados;
    // Where the logs alone go; empty: the data folder.
    QString PastaLogs;
};

struct TLeituraOpcoes {
    TOpcoes Opcoes;
    // Empty when the arguments were understood; otherwise what the person
    // who started the program must be told (the program then ends with
    // status 2).
    QString Erro;
};

// `argumentos` without the program's own name. An option given on the command
// line wins over its environment variable.
TLeituraOpcoes LeOpcoes(const QStringList& argumentos, const QProcessEnvironment& ambiente);
