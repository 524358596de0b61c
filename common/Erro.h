#pragma once
// The one error type of the program. Layers that pass an error on build the
// new text themselves (often by putting their own text in front of the caught
// one), so the message is what the operator sees. An error the database
// engine raised also carries the engine's own codes, kept along such a chain
// (see the constructor taking the error it wraps), so a caller can tell a
// server that cannot be reached from a lock or a refused row without reading
// the text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <functional>

// What kind of database failure an error is, as far as callers care.
enum class TNaturezaErro {
    Outra,        // not raised by the database engine
    Inacessivel,  // the server or the network went away, or refuses connections
    Bloqueio,     // a row held by another transaction: lock conflict, time-out, deadlock
    Recusa,       // the engine answered and refused: constraint, trigger, conversion, syntax...
};

class EErro : public std::exception {
public:
    explicit EErro(QString mensagem) : Mensagem_(std::move(mensagem)), Utf8_(Mensagem_.toUtf8()) {}
    // A new text for an error passed on: the engine's codes travel with it.
    EErro(QString mensagem, const EErro& origem)
        : Mensagem_(std::move(mensagem)),
          Utf8_(Mensagem_.toUtf8()),
          Natureza_(origem.Natureza_),
          Codigos_(origem.Codigos_),
          SqlCode_(origem.SqlCode_),
          ErroSistema_(origem.ErroSistema_)
    {
    }
    EErro(QString mensagem, TNaturezaErro natureza, QList<qint64> codigos, int sqlCode)
        : Mensagem_(std::move(mensagem)),
          Utf8_(Mensagem_.toUtf8()),
          Natureza_(natureza),
          Codigos_(std::move(codigos)),
          SqlCode_(sqlCode)
    {
    }

    // A file operation the operating system refused, with its error number
    // (errno), so a caller can tell a full disk, which passes, from a name
    // that is no file, which does not.
    static EErro DoSistema(QString mensagem, int erroSistema)
    {
        EErro e(std::move(mensagem));
        e.ErroSistema_ = erroSistema;
        return e;
    }

    const QString& Mensagem() const noexcept { return Mensagem_; }
    const char* what() const noexcept override { return Utf8_.constData(); }

    TNaturezaErro Natureza() const noexcept { return Natureza_; }
    // The engine's status codes (ISC/gds numbers), outermost first; empty
    // for an error of the program's own.
    const QList<qint64>& Codigos() const noexcept { return Codigos_; }
    bool TemCodigo(qint64 codigo) const noexcept { return Codigos_.contains(codigo); }
    // The engine's SQLCODE; 0 for an error of the program's own.
    int SqlCode() const noexcept { return SqlCode_; }
    // The operating system's error number; 0 for any other error.
    int ErroSistema() const noexcept { return ErroSistema_; }

private:
    QString Mensagem_;
    QByteArray Utf8_;
    TNaturezaErro Natureza_ = TNaturezaErro::Outra;
    QList<qint64> Codigos_;
    int SqlCode_ = 0;
    int ErroSistema_ = 0;
};

// The text of any error that reached a handler: ours as written, anything
// else (the standard library's, a driver's) as its own description.
inline QString Mensagem(const std::exception& e)
{
    if (auto* erro = dynamic_cast<const EErro*>(&e))
        return erro->Mensagem();
    return QString::fromLocal8Bit(e.what());
}

// Runs one command of the operator; an error it raises stops here and is
// shown by `mostra`, so that exceptions never cross Qt's own code.
inline void Protege(const std::function<void()>& trabalho, const std::function<void(const QString&)>& mostra)
{
    try {
        trabalho();
    } catch (const EErro& e) {
        mostra(e.Mensagem());
    }
}
