#pragma once
// Fuelings whose storage failed because the database could not be reached.
// They are safe at the concentrator, which keeps every fueling by its ID, but
// only this list remembers to read them again; it lives in a small text file
// beside the program so that a restart does not forget them.
#include <QList>
#include <QString>
#include <QStringList>

struct TPendente {
    qint32 Id = 0;
    // The sequence number the fueling would have been stored with; -1 when it
    // was not known at the time (the current one is used then).
    int Sequencia = -1;
    bool operator==(const TPendente& o) const { return Id == o.Id && Sequencia == o.Sequencia; }
};

class TPendentes {
public:
    explicit TPendentes(QString arquivo);

    // Reads the file; a missing file is an empty list. Gives one message per
    // line that could not be read (the line is dropped from the list, and
    // its text is in the message so the operator can still capture it).
    QStringList Carrega();

    const QList<TPendente>& Lista() const { return Lista_; }
    bool Vazia() const { return Lista_.isEmpty(); }
    QString Arquivo() const { return Arquivo_; }

    // Each change is on disk before it returns. When the file cannot be
    // written the change still holds for this run and EErro says so.
    void Adiciona(const TPendente& p);
    void Remove(const TPendente& p);

private:
    void Grava(const QList<TPendente>& lista) const;

    QString Arquivo_;
    QList<TPendente> Lista_;
};
